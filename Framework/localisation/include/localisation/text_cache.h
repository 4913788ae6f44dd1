// The most recently used converted texts of a language, so that screens
// redrawing their captions do not repeat the table look-up and conversion.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lru_order.h"
#include "core/string.h"

namespace fw {

class CTextCache {
 public:
  static constexpr int kDefaultCapacity = 100;

  explicit CTextCache(int capacity = kDefaultCapacity);

  // The text cached under `key`, which becomes the most recently used; null
  // when absent. The pointer is valid until the next Insert or Clear.
  const CNarrowString* Find(const CNarrowString& key);
  // Enters (key, text) as the most recently used, evicting the least
  // recently used entry when the cache is full.
  void Insert(const CNarrowString& key, const CNarrowString& text);
  void Clear();

  int Size() const { return static_cast<int>(index_.size()); }
  int Capacity() const { return capacity_; }

 private:
  struct Entry {
    CNarrowString key;
    CNarrowString text;
    CLruLinks lru;
  };

  int capacity_;
  std::vector<Entry> entries_;
  CLruOrder lru_;
  // Views of the entries' own keys.
  std::unordered_map<std::string_view, int> index_;
};

}  // namespace fw
