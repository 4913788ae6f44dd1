#include "localisation/text_cache.h"

#include <cassert>

namespace fw {

CTextCache::CTextCache(int capacity) : capacity_(capacity) {
  assert(capacity > 0 && "a text cache holds at least one text");
  entries_.reserve(static_cast<size_t>(capacity));
}

void CTextCache::Unlink(int slot) {
  Entry& e = entries_[slot];
  if (e.newer >= 0) {
    entries_[e.newer].older = e.older;
  } else {
    newest_ = e.older;
  }
  if (e.older >= 0) {
    entries_[e.older].newer = e.newer;
  } else {
    oldest_ = e.newer;
  }
  e.newer = e.older = -1;
}

void CTextCache::PushFront(int slot) {
  Entry& e = entries_[slot];
  e.newer = -1;
  e.older = newest_;
  if (newest_ >= 0) entries_[newest_].newer = slot;
  newest_ = slot;
  if (oldest_ < 0) oldest_ = slot;
}

const CNarrowString* CTextCache::Find(const CNarrowString& key) {
  auto it = index_.find(key.View());
  if (it == index_.end()) return nullptr;
  if (it->second != newest_) {
    Unlink(it->second);
    PushFront(it->second);
  }
  return &entries_[it->second].text;
}

void CTextCache::Insert(const CNarrowString& key, const CNarrowString& text) {
  if (auto it = index_.find(key.View()); it != index_.end()) {
    entries_[it->second].text = text;
    Find(key);
    return;
  }
  int slot;
  if (static_cast<int>(entries_.size()) < capacity_) {
    slot = static_cast<int>(entries_.size());
    entries_.push_back(Entry{});
  } else {
    slot = oldest_;
    index_.erase(entries_[slot].key.View());
    Unlink(slot);
  }
  Entry& e = entries_[slot];
  // Strings are copy-on-write: the view stays valid whatever the caller
  // does with its own copy.
  e.key = key;
  e.text = text;
  index_.emplace(e.key.View(), slot);
  PushFront(slot);
}

void CTextCache::Clear() {
  entries_.clear();
  index_.clear();
  newest_ = oldest_ = -1;
}

}  // namespace fw
