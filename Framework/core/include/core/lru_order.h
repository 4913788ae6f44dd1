// The recency order of a fixed set of cache slots, kept as a doubly linked
// list through the slots themselves.
//
// The caller owns the slots (an array or a vector indexed by slot number);
// each slot holds a CLruLinks named `lru`. The order holds only the two ends,
// so it takes the slots with every call: `slots[i].lru` must reach slot i.
// Slots are int32_t; -1 means none. Not thread-safe.
#pragma once

#include <cstdint>

namespace fw {

struct CLruLinks {
  int32_t newer = -1;  // toward the most recently used slot
  int32_t older = -1;
};

class CLruOrder {
 public:
  int32_t Newest() const { return newest_; }
  // The slot to recycle next; -1 when none is linked.
  int32_t Oldest() const { return oldest_; }
  // Forgets every slot (their links are left as they are).
  void Clear() { newest_ = oldest_ = -1; }

  // Links the unlinked slot `slot` as the most recently used.
  template <typename Slots>
  void PushNewest(Slots&& slots, int32_t slot) {
    CLruLinks& links = slots[slot].lru;
    links.newer = -1;
    links.older = newest_;
    (newest_ >= 0 ? slots[newest_].lru.newer : oldest_) = slot;
    newest_ = slot;
  }

  // Links the unlinked slot `slot` as the least recently used.
  template <typename Slots>
  void PushOldest(Slots&& slots, int32_t slot) {
    CLruLinks& links = slots[slot].lru;
    links.older = -1;
    links.newer = oldest_;
    (oldest_ >= 0 ? slots[oldest_].lru.older : newest_) = slot;
    oldest_ = slot;
  }

  // Unlinks the linked slot `slot`.
  template <typename Slots>
  void Remove(Slots&& slots, int32_t slot) {
    CLruLinks& links = slots[slot].lru;
    (links.newer >= 0 ? slots[links.newer].lru.older : newest_) = links.older;
    (links.older >= 0 ? slots[links.older].lru.newer : oldest_) = links.newer;
    links.newer = links.older = -1;
  }

  // Makes the linked slot `slot` the most recently used.
  template <typename Slots>
  void Touch(Slots&& slots, int32_t slot) {
    if (slot == newest_) return;
    Remove(slots, slot);
    PushNewest(slots, slot);
  }

 private:
  int32_t newest_ = -1;
  int32_t oldest_ = -1;
};

}  // namespace fw
