/*
 * Move adds n before the second modulo so a negative delta wraps: index 0, delta -1, three items
 * gives 2.
 */
#include "wizard/cyclic_list.h"

namespace fw {

void CCyclicList::SelectValue(int32_t value) {
  index_ = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (items_[i].value == value) {
      index_ = i;
      return;
    }
  }
}

void CCyclicList::Move(int32_t delta) {
  if (items_.empty()) return;
  const int32_t n = Count();
  index_ = ((index_ + delta) % n + n) % n;
}

}  // namespace fw
