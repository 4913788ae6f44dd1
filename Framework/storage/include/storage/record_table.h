// A table of fixed-size records with typed columns (see
// resource_db_format.h): integers of 8, 16 or 32 bits and string numbers
// into the table's own string pool.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/segment_store.h"
#include "storage/string_pool.h"

namespace fw {

class CRecordTable final : public CRefObject {
 public:
  // Loads the record-table descriptor at `at`, its record array and (when a
  // column holds strings) its pool. Fails with kCorrupt for more than 32
  // columns, a column type above 5, a column of type 0 before other columns,
  // columns that do not fit the record size, or parts that cannot be read.
  // `store` must outlive the table.
  static platform::Result<CRef<CRecordTable>> Load(CSegmentStore* store, const CLocation& at);

  uint64_t RecordCount() const { return records_.count; }
  int ColumnCount() const { return columns_; }
  uint8_t ColumnType(int column) const { return types_[column]; }
  bool Sorted() const { return sorted_; }
  // Null when no column holds strings.
  CStringPool* Pool() const { return pool_.get(); }

  // The stored value of `column` in `record` (a string number for string
  // columns). Raises kErrorData for a record beyond the table.
  uint32_t Integer(uint64_t record, int column);
  // The text of string column `column` in `record`.
  CNarrowString String(uint64_t record, int column);

 private:
  CRecordTable() = default;
  ~CRecordTable() override = default;

  CSegmentStore* store_ = nullptr;
  CArrayView records_;
  CRef<CStringPool> pool_;
  bool sorted_ = false;
  int columns_ = 0;
  uint32_t record_size_ = 0;
  uint8_t types_[32] = {};
  uint16_t offsets_[32] = {};
};

}  // namespace fw
