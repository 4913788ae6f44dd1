// The selection of a list page: an index into items that moves cyclically.
// An empty list (no voice package on the card) selects nothing and never
// moves.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace fw {

class CCyclicList {
 public:
  struct Item {
    int32_t value;
    CNarrowString text;
  };

  void Add(int32_t value, const CNarrowString& text) { items_.push_back({value, text}); }
  // Selects the first item of `value`, or the first item when none has it.
  void SelectValue(int32_t value);
  // Moves by `delta` items, wrapping at both ends.
  void Move(int32_t delta);

  bool Empty() const { return items_.empty(); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t Index() const { return index_; }
  // The selected item, or null for an empty list.
  const Item* Selected() const { return items_.empty() ? nullptr : &items_[index_]; }
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
  int32_t index_ = 0;
};

}  // namespace fw
