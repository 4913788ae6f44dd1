// A cache of lookup results (found or not) by key: 1024 sets of two ways,
// the newest result of a set in way 0 and the one before in way 1, so a key
// asked again costs a hash and a compare. About 48 KB when full. Used by the
// string tables (screens ask for the same keys each time they are built) and
// by benchmarks that put a peer behind the same kind of cache.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/string.h"

namespace fw {

class CLookupCache {
 public:
  static constexpr uint32_t kSets = 1024;

  // The result kept for `key`, or null. The pointer is valid until the next
  // Store.
  struct Result {
    CNarrowString text;
    bool found = false;
  };
  const Result* Find(const CNarrowString& key);
  // Keeps `text` and `found` for `key`, pushing the set's older result out.
  void Store(const CNarrowString& key, const CNarrowString& text, bool found);

  uint64_t Hits() const { return hits_; }

 private:
  struct Entry {
    CNarrowString key;
    Result result;
  };
  static uint32_t SetOf(std::string_view key);

  std::vector<Entry> entries_;  // made on first use
  uint64_t hits_ = 0;
};

}  // namespace fw
