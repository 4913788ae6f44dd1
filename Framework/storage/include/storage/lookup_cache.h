// A cache of lookup results (found or not) by key: 1024 sets of two ways,
// the newest result of a set in way 0 and the one before in way 1, so a key
// asked again costs a hash and a compare. About 48 KB when every set is in
// use; a set's entries are made when a result first lands in it, so a table
// asked for a few keys pays for a few sets. Used by the string tables
// (screens ask for the same keys each time they are built) and by benchmarks
// that put a peer behind the same kind of cache.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"

namespace fw {

class CLookupCache {
 public:
  static constexpr uint32_t kSets = 1024;

  CLookupCache() = default;
  ~CLookupCache();
  CLookupCache(const CLookupCache&) = delete;
  CLookupCache& operator=(const CLookupCache&) = delete;

  struct Result {
    CNarrowString text;
    bool found = false;
  };
  // The result kept for `key`, or null. Valid until the next Store.
  const Result* Find(const CNarrowString& key);
  // Keeps `text` and `found` for `key`, pushing the set's older result out.
  void Store(const CNarrowString& key, const CNarrowString& text, bool found);

  uint64_t Hits() const { return hits_; }

 private:
  struct Entry {
    CNarrowString key;
    Result result;
  };
  struct Set {
    Entry way[2];
  };
  static uint32_t SetOf(std::string_view key);

  Set* sets_ = nullptr;             // kSets sets of raw memory, taken on first Store
  uint64_t made_[kSets / 64] = {};  // sets whose entries exist
  uint64_t hits_ = 0;
};

}  // namespace fw
