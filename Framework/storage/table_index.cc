#include "storage/table_index.h"

#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

int CompareIndexKeys(IndexKind kind, const char* a, const char* b) {
  const bool fold = kind == IndexKind::kCatalog;
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(fold ? NarrowUpper(*a) : *a);
    unsigned char y = static_cast<unsigned char>(fold ? NarrowUpper(*b) : *b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

CRef<CTableIndex> CTableIndex::Load(CSegmentStore* store, const CLocation& at, IndexKind kind, std::string* why) {
  CRef<CRecordTable> table = CRecordTable::Load(store, at, why);
  if (!table) return nullptr;
  if (!table->Pool() || table->ColumnCount() <= kIndexRecordColumn ||
      !IsIntegerColumn(table->ColumnType(kIndexRecordColumn))) {
    if (why) *why = "index without keys or record column";
    return nullptr;
  }
  if (table->RecordCount() < table->Pool()->StringCount()) {
    if (why) *why = "index has fewer rows than keys";
    return nullptr;
  }
  CRef<CTableIndex> index(new CTableIndex);
  index->keys_ = table->Pool();
  index->table_ = std::move(table);
  index->kind_ = kind;
  return index;
}

int CTableIndex::Compare(uint64_t k, const char* key) {
  ++comparisons_;
  keys_->Fetch(k, buffer_);
  return CompareIndexKeys(kind_, buffer_.c_str(), key);
}

uint32_t CTableIndex::Record(uint64_t k) { return table_->Integer(k, kIndexRecordColumn); }

int64_t CTableIndex::Find(const CNarrowString& key) {
  if (!table_->Sorted() || keys_->OffsetCount() < 2) return -1;
  CNarrowString query = key;
  if (kind_ == IndexKind::kCatalog) query.ToUpper();
  const char* q = query.Text();

  uint64_t h = keys_->OffsetCount() - 2;
  int64_t found = -1;
  if (Compare(0, q) == 0) {
    found = 0;
  } else if (h > 0 && Compare(h, q) == 0) {
    found = static_cast<int64_t>(h);
  } else {
    uint64_t l = 0;
    while (h - l > 1) {
      uint64_t m = (h + l) / 2;
      int c = Compare(m, q);
      if (c == 0) {
        found = static_cast<int64_t>(m);
        break;
      }
      (c > 0 ? h : l) = m;
    }
  }
  if (found < 0) return -1;
  return Record(static_cast<uint64_t>(found));
}

}  // namespace fw
