#include "storage/string_table.h"

#include "byte_order.h"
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
  table->data_ = CRecordTable::Load(store, {Le32(d + 12), Le32(d + 16)}, why);
  if (!table->data_) return nullptr;
  if (table->data_->ColumnCount() <= kTextColumn || !IsStringColumn(table->data_->ColumnType(kTextColumn))) {
    if (why) *why = "string table without a text column";
    return nullptr;
  }
  table->index_ = CTableIndex::Load(store, {Le32(d + 20), Le32(d + 24)}, IndexKind::kStringTable, why);
  if (!table->index_) return nullptr;
  return table;
}

namespace {

uint32_t HashOf(std::string_view key) {
  uint32_t h = 2166136261u;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

CNarrowString CStringTable::Lookup(const CNarrowString& key, bool* found) {
  // Two ways per set: the newest result in way 0, the one before in way 1.
  if (cache_.empty()) cache_.resize(2 * kCacheSets);
  CachedLookup* set = &cache_[2 * (HashOf(key.View()) % kCacheSets)];
  for (int way = 0; way < 2; ++way) {
    if (set[way].key.Length() == key.Length() && !set[way].key.IsEmpty() && set[way].key.View() == key.View()) {
      ++cache_hits_;
      *found = set[way].found;
      return set[way].text;
    }
  }
  int64_t record = index_->Find(key);
  CNarrowString text;
  if (record >= 0) text = data_->String(static_cast<uint64_t>(record), kTextColumn);
  *found = record >= 0;
  set[1] = std::move(set[0]);
  set[0] = {key, text, *found};
  return text;
}

}  // namespace fw
