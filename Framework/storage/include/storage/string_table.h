// A table that maps key strings to text strings: a data table whose column 0
// is the text, and a case-sensitive index of the keys.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/lookup_cache.h"
#include "storage/record_table.h"
#include "storage/resource_db_format.h"
#include "storage/table_index.h"

namespace fw {

class CStringTable final : public CRefObject {
 public:
  // Loads the table descriptor at `at`. Fails with kCorrupt when its data
  // table has no text column or either part cannot be loaded. `store` must
  // outlive the table (the database keeps both).
  static platform::Result<CRef<CStringTable>> Load(CSegmentStore* store, const CLocation& at);

  // The text stored under `key` (case-sensitive); empty with *found false
  // when the key is absent. Results, found or not, are kept in a lookup
  // cache of 2048 results, so a key asked again costs a hash and a compare
  // instead of the index search (screens ask for the same keys each time
  // they are built).
  CNarrowString Lookup(const CNarrowString& key, bool* found);
  // The same answer from the index and the data table, past the cache.
  CNarrowString Find(const CNarrowString& key, bool* found);
  // Lookups answered from that cache, for tests and benchmarks.
  uint64_t CacheHits() const { return cache_.Hits(); }

  // Keys in index order, for listings.
  uint64_t KeyCount() const { return index_->KeyCount(); }
  CNarrowString Key(uint64_t k) { return index_->Key(k); }
  CNarrowString TextOfKey(uint64_t k) {
    return data_->String(index_->Record(k), resource_db::kTextColumn);
  }
  CTableIndex* Index() const { return index_.get(); }

 private:
  CStringTable() = default;
  ~CStringTable() override = default;

  CRef<CRecordTable> data_;
  CRef<CTableIndex> index_;
  CLookupCache cache_;
};

}  // namespace fw
