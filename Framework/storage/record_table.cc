/*
 * Parses a record table descriptor into per-column types and byte offsets plus the location of its
 * record array, then reads single fields out of records through the segment store. Load checks the
 * whole descriptor and returns a status naming the reason. Integer and String work on a loaded
 * table and raise data errors when a record lies past the array or a string column has no pool.
 */
#include "storage/record_table.h"

#include <cassert>

#include "platform/byte_order.h"
#include "storage/data_error.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

platform::Result<CRef<CRecordTable>> CRecordTable::Load(CSegmentStore* store, const CLocation& at) {
  // Every refusal is a data error naming the store, with -1 as its position.
  auto fail = [store](const char* text) { return DataErrorStatus(store->Name(), -1, text); };
  uint8_t d[kRecordTableSize];
  if (!store->Read(at, kRecordTableSize, d)) return fail("record table descriptor unreadable");
  CRef<CRecordTable> table(new CRecordTable);
  table->store_ = store;
  table->sorted_ = d[kSortedAt] != 0;
  table->columns_ = platform::LoadU16(d + kColumnCountAt);
  table->record_size_ = platform::LoadU16(d + kRecordSizeAt);
  if (table->columns_ > kMaxColumns) return fail("more than 32 columns");

  uint32_t high_pairs = platform::LoadU32(d + kTypesHighColumnsAt);
  uint32_t low_pairs = platform::LoadU32(d + kTypesLowColumnsAt);
  uint32_t top_bits = platform::LoadU32(d + kTypesTopBitAt);
  uint32_t cursor = 0;
  bool ended = false;
  // Each column's 3-bit type takes its high bit from bit i of top_bits and its low two bits from a
  // 2-bit pair: columns 0-15 use low_pairs, later ones high_pairs. For example, column 3 with top
  // bit 1 and (low_pairs >> 6) & 3 == 1 gets type 5. A kNone column may only be the last one.
  for (int i = 0; i < table->columns_; ++i) {
    uint32_t pairs = i < 16 ? low_pairs >> (2 * i) : high_pairs >> (2 * (i - 16));
    uint8_t type = static_cast<uint8_t>(((top_bits >> i) & 1) << 2 | (pairs & 3));
    if (type > kMaxColumnType) return fail("column type above 5");
    if (ended) return fail("a column of type 0 before further columns");
    ended = type == kNone;
    uint32_t width = ColumnWidth(type);
    // Each offset is rounded up to a multiple of the column's width, so a cursor of 5 before a
    // 4-byte column becomes (5 + 3) / 4 * 4 = 8. A zero-width column takes no space and no
    // alignment.
    if (width) cursor = (cursor + width - 1) / width * width;
    table->types_[i] = type;
    table->offsets_[i] = static_cast<uint16_t>(cursor);
    cursor += width;
  }
  if (cursor > table->record_size_) return fail("columns do not fit the record size");

  if (!table->records_.Load(store, {platform::LoadU32(d + kRecordArrayAt),
                                    platform::LoadU32(d + kRecordArrayAt + 4)}))
    return fail("record array unreadable");
  if (table->records_.element_size < table->record_size_)
    return fail("records overlap in their array");
  if (top_bits != 0) {
    platform::Result<CRef<CStringPool>> pool = CStringPool::Load(
        store, {platform::LoadU32(d + kPoolHeaderAt), platform::LoadU32(d + kPoolHeaderAt + 4)});
    if (!pool.ok()) return pool.status();
    table->pool_ = std::move(*pool);
  }
  return table;
}

uint32_t CRecordTable::Integer(uint64_t record, int column) {
  assert(column >= 0 && column < columns_ && "column beyond the table");
  // The record number is checked against the array's count before any read, and the error's
  // position is the array's start.
  if (record >= records_.count)
    RaiseDataError(store_->Name(), records_.start, "record number beyond its table");
  uint8_t scratch[4];
  uint32_t width = ColumnWidth(types_[column]);
  if (width == 0) return 0;
  // The field sits at start + record * element_size + its column offset: record 3 of 12-byte
  // records, at column offset 4, is at start + 40.
  const uint8_t* v = store_->View(
      records_.start + static_cast<int64_t>(record * records_.element_size) + offsets_[column],
      width, scratch);
  return width == 1 ? v[0] : width == 2 ? platform::LoadU16(v) : platform::LoadU32(v);
}

CNarrowString CRecordTable::String(uint64_t record, int column) {
  assert(IsStringColumn(types_[column]) && "not a string column");
  uint32_t number = Integer(record, column);
  if (!pool_) RaiseDataError(store_->Name(), records_.start, "string column without a pool");
  return pool_->String(number);
}

}  // namespace fw
