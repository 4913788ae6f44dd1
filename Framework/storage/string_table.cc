/*
 * Loads a string table from a descriptor that locates a record table and an index, then answers
 * text lookups by key. The record table must have a string column at kTextColumn. The index turns
 * a key into a record number, and the text comes from that record's text column. Lookup checks a
 * cache of earlier answers before searching.
 */
#include "storage/string_table.h"

#include "platform/byte_order.h"
#include "storage/data_error.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

platform::Result<CRef<CStringTable>> CStringTable::Load(CSegmentStore* store, const CLocation& at) {
  uint8_t d[kTableSize];
  if (!store->Read(at, kTableSize, d))
    return DataErrorStatus(store->Name(), -1, "table descriptor unreadable");
  CRef<CStringTable> table(new CStringTable);
  platform::Result<CRef<CRecordTable>> data =
      CRecordTable::Load(store, {platform::LoadU32(d + 12), platform::LoadU32(d + 16)});
  if (!data.ok()) return data.status();
  table->data_ = std::move(*data);
  // The column count is checked first, so ColumnType is only asked about a column that exists.
  if (table->data_->ColumnCount() <= kTextColumn ||
      !IsStringColumn(table->data_->ColumnType(kTextColumn)))
    return DataErrorStatus(store->Name(), -1, "string table without a text column");
  platform::Result<CRef<CTableIndex>> index = CTableIndex::Load(
      store, {platform::LoadU32(d + 20), platform::LoadU32(d + 24)}, IndexKind::kStringTable);
  if (!index.ok()) return index.status();
  table->index_ = std::move(*index);
  return table;
}

CNarrowString CStringTable::Lookup(const CNarrowString& key, bool* found) {
  if (const CLookupCache::Result* kept = cache_.Find(key)) {
    *found = kept->found;
    return kept->text;
  }
  CNarrowString text = Find(key, found);
  // Misses are cached too, so an unknown key asked for again is not searched again.
  cache_.Store(key, text, *found);
  return text;
}

CNarrowString CStringTable::Find(const CNarrowString& key, bool* found) {
  const int64_t record = index_->Find(key);
  *found = record >= 0;
  // A negative record means no match: the result is empty and *found is false.
  if (record < 0) return {};
  return data_->String(static_cast<uint64_t>(record), kTextColumn);
}

}  // namespace fw
