/*
 * Fixed-capacity cache from keys to texts that evicts the least recently used entry when full.
 * Entries live in a vector of slots, index_ maps each key's view to its slot, and lru_ orders the
 * slots by use. Both Find and Insert mark an entry as newest.
 */
#include "localisation/text_cache.h"

#include <cassert>

namespace fw {

CTextCache::CTextCache(int capacity) : capacity_(capacity) {
  assert(capacity > 0 && "a text cache holds at least one text");
  entries_.reserve(static_cast<size_t>(capacity));
}

const CNarrowString* CTextCache::Find(const CNarrowString& key) {
  auto it = index_.find(key.View());
  if (it == index_.end()) return nullptr;
  lru_.Touch(entries_, it->second);
  return &entries_[it->second].text;
}

void CTextCache::Insert(const CNarrowString& key, const CNarrowString& text) {
  if (auto it = index_.find(key.View()); it != index_.end()) {
    entries_[it->second].text = text;
    // Find marks the replaced entry as the newest.
    Find(key);
    return;
  }
  int slot;
  if (static_cast<int>(entries_.size()) < capacity_) {
    slot = static_cast<int>(entries_.size());
    entries_.push_back(Entry{});
  } else {
    slot = lru_.Oldest();
    // The old view is erased while it still points at the slot's old key, before that key is
    // overwritten.
    index_.erase(entries_[slot].key.View());
    lru_.Remove(entries_, slot);
  }
  Entry& e = entries_[slot];
  // Strings are copy-on-write: the view stays valid whatever the caller
  // does with its own copy.
  e.key = key;
  e.text = text;
  index_.emplace(e.key.View(), slot);
  lru_.PushNewest(entries_, slot);
}

void CTextCache::Clear() {
  entries_.clear();
  index_.clear();
  lru_.Clear();
}

}  // namespace fw
