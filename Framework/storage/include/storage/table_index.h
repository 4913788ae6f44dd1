// A key index over a data table: itself a record table whose string pool
// holds the keys in ascending order; row k belongs to key k, and its column
// 1 is the data record that carries the key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ref_object.h"
#include "core/string.h"
#include "storage/record_table.h"

namespace fw {

enum class IndexKind {
  kCatalog,      // entry names, compared without regard to case
  kStringTable,  // keys, compared byte by byte
};

// The order of keys in an index of `kind`: compares the zero-terminated
// texts as unsigned bytes, through the narrow upper-case map for the
// catalog. Negative, 0 or positive.
int CompareIndexKeys(IndexKind kind, const char* a, const char* b);
// The same on bytes: each text ends at its end or at its first zero.
int CompareIndexKeys(IndexKind kind, std::string_view a, std::string_view b);

class CTableIndex final : public CRefObject {
 public:
  // Loads the index record table at `at`. Null, with the reason in `why`,
  // when it has no key pool or no integer column 1.
  static CRef<CTableIndex> Load(CSegmentStore* store, const CLocation& at, IndexKind kind,
                                std::string* why = nullptr);

  // The data record that carries `key`, or -1. An unsorted index finds
  // nothing: it would need a search tree, which no accepted file has.
  int64_t Find(const CNarrowString& key);

  uint64_t KeyCount() const { return keys_->StringCount(); }
  CNarrowString Key(uint64_t k) { return keys_->String(k); }
  // Data record of key k.
  uint32_t Record(uint64_t k);
  // Comparisons made so far, for tests.
  uint64_t Comparisons() const { return comparisons_; }

 private:
  CTableIndex() = default;
  ~CTableIndex() override = default;
  int Compare(uint64_t k, std::string_view key);

  CRef<CRecordTable> table_;
  CStringPool* keys_ = nullptr;
  IndexKind kind_ = IndexKind::kStringTable;
  std::string buffer_;
  uint64_t comparisons_ = 0;
};

}  // namespace fw
