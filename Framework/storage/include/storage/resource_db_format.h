// Layout of the resource database content (inside a block container).
// resource_db_format.md beside this file describes the bytes.
#pragma once

#include <cstdint>

namespace fw::resource_db {

// Every descriptor starts with its own location and size (not checked).
inline constexpr uint32_t kCommonSize = 12;

inline constexpr uint32_t kDatabaseHeaderSize = 20;  // 12: catalog table
inline constexpr uint32_t kUnusedBlockOffset = 20;   // 16 bytes in segment 0, loaded, not used
inline constexpr uint32_t kUnusedBlockSize = 16;
inline constexpr uint32_t kEntryHeaderSize = 20;  // 12: entry's table
inline constexpr uint32_t kTableSize = 28;        // 12: record table, 20: index record table
inline constexpr uint32_t kRecordTableSize = 48;
inline constexpr uint32_t kArraySize = 20;       // 12: data segment, 16: element size
inline constexpr uint32_t kPoolHeaderSize = 32;  // 12: tree flag, 16: tree, 24: pool
inline constexpr uint32_t kPoolSize =
    32;  // 12: offsets array, 20: characters array, 28: width flag

// Record table descriptor fields.
inline constexpr uint32_t kRecordArrayAt = 12;
inline constexpr uint32_t kPoolHeaderAt = 20;
inline constexpr uint32_t kSortedAt = 28;
inline constexpr uint32_t kColumnCountAt = 30;
inline constexpr uint32_t kRecordSizeAt = 32;
inline constexpr uint32_t kTypesHighColumnsAt = 36;  // low bit pairs of columns 16..31
inline constexpr uint32_t kTypesLowColumnsAt = 40;   // low bit pairs of columns 0..15
inline constexpr uint32_t kTypesTopBitAt = 44;       // bit 2 of every column

inline constexpr int kMaxColumns = 32;
inline constexpr uint32_t kSegmentEntrySize = 16;  // start, end (exclusive)
inline constexpr uint32_t kNoLocation = 0xFFFFFFFF;

// Column types.
enum ColumnType : uint8_t {
  kNone = 0,
  kU8 = 1,
  kU16 = 2,
  kI32 = 3,
  kString16 = 4,
  kString32 = 5,
};
inline constexpr uint8_t kMaxColumnType = 5;

inline constexpr uint32_t ColumnWidth(uint8_t type) {
  constexpr uint8_t kWidths[] = {0, 1, 2, 4, 2, 4};
  return type <= kMaxColumnType ? kWidths[type] : 0;
}
inline constexpr bool IsStringColumn(uint8_t type) {
  return type == kString16 || type == kString32;
}
inline constexpr bool IsIntegerColumn(uint8_t type) { return type >= kU8 && type <= kI32; }

// The catalog's data record: column 0 segment, column 1 offset of an entry header.
// An index's record: column 0 its key (a string number), column 1 the data record.
inline constexpr int kIndexRecordColumn = 1;
// A string table's data record: column 0 the text.
inline constexpr int kTextColumn = 0;

static_assert(ColumnWidth(kString32) == 4 && ColumnWidth(kNone) == 0);

}  // namespace fw::resource_db
