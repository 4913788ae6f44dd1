#include "storage/string_table.h"

#include "platform/byte_order.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

CRef<CStringTable> CStringTable::Load(CSegmentStore* store, const CLocation& at, std::string* why) {
  uint8_t d[kTableSize];
  if (!store->Read(at, kTableSize, d)) {
    if (why) *why = "table descriptor unreadable";
    return nullptr;
  }
  CRef<CStringTable> table(new CStringTable);
  table->data_ =
      CRecordTable::Load(store, {platform::LoadU32(d + 12), platform::LoadU32(d + 16)}, why);
  if (!table->data_) return nullptr;
  if (table->data_->ColumnCount() <= kTextColumn ||
      !IsStringColumn(table->data_->ColumnType(kTextColumn))) {
    if (why) *why = "string table without a text column";
    return nullptr;
  }
  table->index_ = CTableIndex::Load(store, {platform::LoadU32(d + 20), platform::LoadU32(d + 24)},
                                    IndexKind::kStringTable, why);
  if (!table->index_) return nullptr;
  return table;
}

CNarrowString CStringTable::Lookup(const CNarrowString& key, bool* found) {
  if (const CLookupCache::Result* kept = cache_.Find(key)) {
    *found = kept->found;
    return kept->text;
  }
  CNarrowString text = Find(key, found);
  cache_.Store(key, text, *found);
  return text;
}

CNarrowString CStringTable::Find(const CNarrowString& key, bool* found) {
  const int64_t record = index_->Find(key);
  *found = record >= 0;
  if (record < 0) return {};
  return data_->String(static_cast<uint64_t>(record), kTextColumn);
}

}  // namespace fw
