/*
 * Caches lookup results by key in kSets sets, the set chosen by an FNV-1a hash of the key's bytes.
 * The set array is allocated raw on the first Store, and a set is constructed only when a key
 * first hashes to it, its bit in made_ recording that; Find and the destructor test the bit before
 * touching a set. Store puts the newest entry in way 0 and moves the previous one to way 1.
 */
#include "storage/lookup_cache.h"

#include <new>
#include <utility>

#include "core/block_memory.h"

namespace fw {

CLookupCache::~CLookupCache() {
  if (sets_ == nullptr) return;
  // Only the sets in use: a table asked for one key ends with one.
  for (uint32_t w = 0; w < kSets / 64; ++w) {
    // Clearing the lowest set bit each turn visits exactly the constructed sets, ctz giving each
    // one's index.
    for (uint64_t made = made_[w]; made != 0; made &= made - 1)
      sets_[w * 64 + static_cast<uint32_t>(__builtin_ctzll(made))].~Set();
  }
  MemoryRelease(sets_);
}

uint32_t CLookupCache::SetOf(std::string_view key) {
  uint32_t h = 2166136261u;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % kSets;
}

const CLookupCache::Result* CLookupCache::Find(const CNarrowString& key) {
  if (sets_ == nullptr || key.IsEmpty()) return nullptr;
  const uint32_t s = SetOf(key.View());
  if ((made_[s / 64] >> (s % 64) & 1) == 0) return nullptr;
  for (Entry& entry : sets_[s].way) {
    if (entry.key.Length() == key.Length() && entry.key.View() == key.View()) {
      ++hits_;
      return &entry.result;
    }
  }
  return nullptr;
}

void CLookupCache::Store(const CNarrowString& key, const CNarrowString& text, bool found) {
  if (key.IsEmpty()) return;  // an empty key marks an empty way
  if (sets_ == nullptr) sets_ = static_cast<Set*>(MemoryAllocate(sizeof(Set) * kSets));
  const uint32_t s = SetOf(key.View());
  if ((made_[s / 64] >> (s % 64) & 1) == 0) {
    new (&sets_[s]) Set();
    made_[s / 64] |= uint64_t{1} << (s % 64);
  }
  Set& set = sets_[s];
  // A key stored again is not looked for: it can fill both ways, and Find, scanning from way 0,
  // returns the newer.
  set.way[1] = std::move(set.way[0]);
  set.way[0] = {key, {text, found}};
}

}  // namespace fw
