// A table indexed by a number (a page, a place), whose entries are made in
// groups on first write: a large array or stream costs memory, and zeroed
// pages, only for the parts a task touches, so a reader's first query does
// not pay for the length of what it reads from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace poi {

template <typename T>
class CSparseTable {
 public:
  uint32_t size() const { return size_; }
  // Growing keeps what was written; a group made while the table was
  // smaller is made whole first.
  void Resize(uint32_t size) {
    if (short_ < groups_.size() && size > size_) {
      std::unique_ptr<T[]> whole(new T[kGroup]());
      std::move(groups_[short_].get(), groups_[short_].get() + short_length_, whole.get());
      groups_[short_] = std::move(whole);
      short_ = kNone;
    }
    size_ = size;
    groups_.resize((uint64_t{size} + kGroup - 1) >> kGroupBits);
    if (short_ >= groups_.size()) short_ = kNone;
  }
  // Entry i (below size()), T{} while not written.
  T Get(uint32_t i) const {
    const T* entry = Find(i);
    return entry ? *entry : T{};
  }
  // Entry i, or null while its group is not made.
  const T* Find(uint32_t i) const {
    const std::unique_ptr<T[]>& group = groups_[i >> kGroupBits];
    return group ? &group[i & (kGroup - 1)] : nullptr;
  }
  T& operator[](uint32_t i) {
    std::unique_ptr<T[]>& group = groups_[i >> kGroupBits];
    if (!group) {
      // The last group holds only what is left, so a small table stays small.
      const uint32_t length = std::min(kGroup, size_ - (i & ~(kGroup - 1)));
      group.reset(new T[length]());
      if (length < kGroup) {
        short_ = i >> kGroupBits;
        short_length_ = length;
      }
    }
    return group[i & (kGroup - 1)];
  }

 private:
  static constexpr uint32_t kGroupBits = 6;
  static constexpr uint32_t kGroup = 1u << kGroupBits;
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::unique_ptr<T[]>> groups_;
  uint32_t size_ = 0;
  uint32_t short_ = kNone;  // the group made shorter than a whole one
  uint32_t short_length_ = 0;
};

}  // namespace poi
