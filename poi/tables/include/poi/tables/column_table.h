// A table of the POI database: a header record holding its own record header
// and the addresses of its columns (8 bytes each, in column order), perhaps
// followed by further address fields. A row is the elements of every column
// at one index; appending a row appends to every column.
#pragma once

#include <cstdint>
#include <vector>

#include "poi/store/fixed_array.h"
#include "poi/store/var_array.h"

namespace poi {

struct ColumnSpec {
  bool var;        // a CVarArray of items, else a CFixedArray
  uint32_t width;  // element width
};

class CColumnTable {
 public:
  CColumnTable() = default;
  // New empty columns; `extra` address fields (null) follow them.
  static CColumnTable Create(CObjectStore* store, std::vector<ColumnSpec> columns,
                             uint32_t extra = 0);
  // Raises a data error when a column is missing or has another width.
  static CColumnTable Open(CObjectStore* store, Address address, std::vector<ColumnSpec> columns,
                           uint32_t extra = 0);

  Address address() const { return address_; }
  uint32_t HeaderSize() const;
  // Rows, as column 0 counts them; the other columns are checked on access.
  uint32_t RowCount() const;
  CFixedArray& Fixed(int column) { return fixed_[column]; }
  const CFixedArray& Fixed(int column) const { return fixed_[column]; }
  CVarArray& Var(int column) { return var_[column]; }
  const CVarArray& Var(int column) const { return var_[column]; }
  Address Extra(uint32_t index) const { return extra_[index]; }
  void SetExtra(uint32_t index, Address value);

  // Reads a fixed(4) element as signed.
  int32_t GetI32(int column, uint32_t row) const {
    return static_cast<int32_t>(fixed_[column].GetU32(row));
  }
  // The items of a var(4) column as 32-bit numbers.
  std::vector<uint32_t> GetList(int column, uint32_t row) const;

 private:
  CObjectStore* store_ = nullptr;
  Address address_;
  std::vector<ColumnSpec> specs_;
  std::vector<CFixedArray> fixed_;
  std::vector<CVarArray> var_;
  std::vector<Address> extra_;
};

}  // namespace poi
