#include "storage/table_index.h"

#include <cstring>

#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

int CompareIndexKeys(IndexKind kind, std::string_view a, std::string_view b) {
  // Each text ends at its end or at a zero, as its terminated copy would.
  size_t i = 0;
  if (kind == IndexKind::kStringTable) {
    // Eight bytes at a time while they are equal and hold no zero.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (; i + 8 <= n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y || ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u)) break;
    }
  }
  const bool fold = kind == IndexKind::kCatalog;
  for (;; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (fold) {
      x = static_cast<unsigned char>(NarrowUpper(static_cast<char>(x)));
      y = static_cast<unsigned char>(NarrowUpper(static_cast<char>(y)));
    }
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int CompareIndexKeys(IndexKind kind, const char* a, const char* b) {
  return CompareIndexKeys(kind, std::string_view(a), std::string_view(b));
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

int CTableIndex::Compare(uint64_t k, std::string_view key) {
  ++comparisons_;
  return CompareIndexKeys(kind_, keys_->View(k, buffer_), key);
}

uint32_t CTableIndex::Record(uint64_t k) { return table_->Integer(k, kIndexRecordColumn); }

int64_t CTableIndex::Find(const CNarrowString& key) {
  if (!table_->Sorted() || keys_->OffsetCount() < 2) return -1;
  CNarrowString query = key;
  if (kind_ == IndexKind::kCatalog) query.ToUpper();
  const std::string_view q = query.View();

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
