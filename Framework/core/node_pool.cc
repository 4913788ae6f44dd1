/*
 * Hands out fixed-size node memory from doubling slabs, preferring nodes returned earlier through
 * a last-in-first-out free stack. The destructor releases slabs and stack without touching nodes,
 * so their contents must be finished with first.
 */
#include "core/node_pool.h"

#include <cstring>

#include "core/block_memory.h"
#include "core/error.h"

namespace fw {

namespace {
constexpr int kInitialFreeStack = 32;
}

// Sizes round up to a multiple of 8: a 44-byte node takes 48.
CNodePool::CNodePool(size_t node_size) : node_size_((node_size + 7) / 8 * 8) {}

CNodePool::~CNodePool() {
  for (int i = 0; i < slab_count_; ++i) MemoryRelease(slabs_[i]);
  MemoryRelease(free_);
}

void* CNodePool::Take() {
  ++in_use_;
  if (free_count_ > 0) return free_[--free_count_];
  if (slab_count_ == 0 || slab_used_ == slab_capacity_) {
    // 32 slabs of doubling size hold far more nodes than memory allows.
    if (slab_count_ == kMaxSlabs) RaiseError(kErrorNotEnoughMemory);
    // The capacity starts at 16, so the first slab holds 32 nodes and each later one twice as
    // many.
    slab_capacity_ *= 2;
    slabs_[slab_count_++] = static_cast<char*>(MemoryAllocate(node_size_ * slab_capacity_));
    slab_used_ = 0;
  }
  return slabs_[slab_count_ - 1] + node_size_ * slab_used_++;
}

void CNodePool::Return(void* node) {
  if (node == nullptr) return;
  --in_use_;
  if (free_count_ == free_capacity_) {
    const int grown = free_capacity_ == 0 ? kInitialFreeStack : free_capacity_ * 2;
    auto** stack = static_cast<void**>(MemoryAllocate(sizeof(void*) * grown));
    if (free_count_ > 0) std::memcpy(stack, free_, sizeof(void*) * free_count_);
    MemoryRelease(free_);
    free_ = stack;
    free_capacity_ = grown;
  }
  free_[free_count_++] = node;
}

}  // namespace fw
