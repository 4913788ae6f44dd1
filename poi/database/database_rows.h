// Helpers the parts of the POI database share: appending and setting the
// cells of column tables, and the sizes of fixed values and directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poi/container/bytes.h"
#include "poi/database/poi_database.h"

namespace poi::rows {

// The byte size of a layer's POI table directory record, whose layout poi_database.h describes:
// record header, fixed(1) level counts, fixed(8) table addresses.
inline constexpr uint32_t kDirectorySize = 28;

// Bytes a value of the given type code takes in a fixed-width slot; every code not listed here
// gives 0.
inline uint32_t FixedValueSize(uint32_t type_code) {
  switch (type_code) {
    case kValueUByte:
    case kValueSByte:
      return 1;
    case kValueInt16:
      return 2;
    case kValueInt32:
    case kValueFloat:
    case kValueInt32MinusOne:
      return 4;
    case kValuePair:
      return 8;
    default:
      return 0;
  }
}

// Appends one element built from 4 bytes, so the column is expected to be fixed(4); each table
// column needs one cell per row to keep rows aligned.
inline void AppendU32(CColumnTable& table, int column, uint32_t value) {
  uint8_t b[4];
  StoreU32(b, value);
  table.Fixed(column).Append(1, b);
}

// Appends one 8-byte element, so the column is expected to be fixed(8), as the table address
// columns are.
inline void AppendAddress(CColumnTable& table, int column, Address value) {
  uint8_t b[8];
  value.Store(b);
  table.Fixed(column).Append(1, b);
}

// The item length is counted in elements, not bytes: "INT" in the var(3) language column is 1
// element, and bytes past the last whole element are not counted.
inline void AppendText(CColumnTable& table, int column, const std::string& text) {
  table.Var(column).AppendItem(
      static_cast<uint32_t>(text.size() / table.Var(column).element_width()), text.data());
}

// Each value becomes 4 bytes and the item length is the value count, so the column must be var(4);
// an empty list still appends an empty item, keeping the row.
inline void AppendList(CColumnTable& table, int column, const std::vector<uint32_t>& list) {
  std::vector<uint8_t> bytes(list.size() * 4);
  for (size_t i = 0; i < list.size(); ++i) StoreU32(&bytes[i * 4], list[i]);
  table.Var(column).AppendItem(static_cast<uint32_t>(list.size()), bytes.data());
}

// Encoded as in AppendList, but replaces the existing item at `row` instead of adding a row.
inline void SetList(CColumnTable& table, int column, uint32_t row,
                    const std::vector<uint32_t>& list) {
  std::vector<uint8_t> bytes(list.size() * 4);
  for (size_t i = 0; i < list.size(); ++i) StoreU32(&bytes[i * 4], list[i]);
  table.Var(column).SetItem(row, static_cast<uint32_t>(list.size()), bytes.data());
}

}  // namespace poi::rows
