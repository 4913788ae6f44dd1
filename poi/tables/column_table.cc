/*
 * Creates and opens the header record of a column table. The header holds the record header, then
 * one 8-byte address per column, then the extra address fields. Create allocates each column as a
 * CVarArray or CFixedArray according to its spec and writes the whole header at once. Open reads a
 * header of the size the given specs and extra count imply, and opens each column at its stored
 * address with those specs. Extra addresses are kept in extra_; SetExtra updates both the copy in
 * extra_ and the single 8-byte field in the record.
 */
#include "poi/tables/column_table.h"

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {

uint32_t CColumnTable::HeaderSize() const {
  // Three columns and one extra field give kRecordHeaderSize + 32 bytes.
  return kRecordHeaderSize + 8 * static_cast<uint32_t>(specs_.size() + extra_.size());
}

CColumnTable CColumnTable::Create(CObjectStore* store, std::vector<ColumnSpec> columns,
                                  uint32_t extra) {
  CColumnTable t;
  t.store_ = store;
  t.specs_ = std::move(columns);
  t.extra_.assign(extra, Address{});
  t.fixed_.resize(t.specs_.size());
  t.var_.resize(t.specs_.size());
  const uint32_t size = t.HeaderSize();
  t.address_ = store->Allocate(size);
  std::vector<uint8_t> header(size);
  // Own address first and size at byte 8, as in the other headers.
  t.address_.Store(header.data());
  StoreU32(&header[8], size);
  for (size_t c = 0; c < t.specs_.size(); ++c) {
    Address column;
    if (t.specs_[c].var) {
      t.var_[c] = CVarArray::Create(store, t.specs_[c].width);
      column = t.var_[c].address();
    } else {
      t.fixed_[c] = CFixedArray::Create(store, t.specs_[c].width);
      column = t.fixed_[c].address();
    }
    column.Store(&header[kRecordHeaderSize + 8 * c]);
  }
  // Extra fields start as null addresses.
  for (uint32_t e = 0; e < extra; ++e)
    Address{}.Store(&header[kRecordHeaderSize + 8 * (t.specs_.size() + e)]);
  store->Write(t.address_, size, header.data());
  return t;
}

CColumnTable CColumnTable::Open(CObjectStore* store, Address address,
                                std::vector<ColumnSpec> columns, uint32_t extra) {
  CColumnTable t;
  t.store_ = store;
  t.address_ = address;
  t.specs_ = std::move(columns);
  t.extra_.resize(extra);
  t.fixed_.resize(t.specs_.size());
  t.var_.resize(t.specs_.size());
  std::vector<uint8_t> header(t.HeaderSize());
  // The header is read at the size the given specs imply, not a size stored in the file.
  store->Read(address, static_cast<uint32_t>(header.size()), header.data());
  for (size_t c = 0; c < t.specs_.size(); ++c) {
    const Address column = Address::Load(&header[kRecordHeaderSize + 8 * c]);
    if (t.specs_[c].var) {
      t.var_[c] = CVarArray::Open(store, column, t.specs_[c].width);
    } else {
      t.fixed_[c] = CFixedArray::Open(store, column, t.specs_[c].width);
    }
  }
  for (uint32_t e = 0; e < extra; ++e) {
    t.extra_[e] = Address::Load(&header[kRecordHeaderSize + 8 * (t.specs_.size() + e)]);
  }
  return t;
}

uint32_t CColumnTable::RowCount() const {
  if (specs_.empty()) return 0;
  // Only column 0 is counted. With no columns the count is 0.
  return specs_[0].var ? var_[0].Count() : fixed_[0].Count();
}

void CColumnTable::SetExtra(uint32_t index, Address value) {
  extra_[index] = value;
  uint8_t bytes[8];
  value.Store(bytes);
  // Extra field index lies after all column addresses.
  store_->Write({address_.stream, address_.offset + kRecordHeaderSize +
                                      8 * static_cast<uint32_t>(specs_.size() + index)},
                8, bytes);
}

std::vector<uint32_t> CColumnTable::GetList(int column, uint32_t row) const {
  const std::vector<uint8_t> bytes = var_[column].ReadItem(row);
  // Items are read as 4-byte numbers. A byte count that is not a multiple of 4 drops its last
  // bytes.
  std::vector<uint32_t> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = LoadU32(&bytes[i * 4]);
  return out;
}

}  // namespace poi
