#include "storage/lookup_cache.h"

#include <utility>

namespace fw {

uint32_t CLookupCache::SetOf(std::string_view key) {
  uint32_t h = 2166136261u;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % kSets;
}

const CLookupCache::Result* CLookupCache::Find(const CNarrowString& key) {
  if (entries_.empty() || key.IsEmpty()) return nullptr;
  Entry* set = &entries_[2 * SetOf(key.View())];
  for (int way = 0; way < 2; ++way) {
    if (set[way].key.Length() == key.Length() && set[way].key.View() == key.View()) {
      ++hits_;
      return &set[way].result;
    }
  }
  return nullptr;
}

void CLookupCache::Store(const CNarrowString& key, const CNarrowString& text, bool found) {
  if (key.IsEmpty()) return;  // an empty key marks an empty way
  if (entries_.empty()) entries_.resize(2 * kSets);
  Entry* set = &entries_[2 * SetOf(key.View())];
  set[1] = std::move(set[0]);
  set[0] = {key, {text, found}};
}

}  // namespace fw
