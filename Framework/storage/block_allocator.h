// Standard containers whose memory comes from the block memory manager, as
// all of the framework's heap memory does.
#pragma once

#include <cstddef>
#include <vector>

#include "core/block_memory.h"

namespace fw {

template <typename T>
struct CBlockAllocator {
  using value_type = T;
  CBlockAllocator() = default;
  template <typename U>
  CBlockAllocator(const CBlockAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(MemoryAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t) { MemoryRelease(p); }
  friend bool operator==(const CBlockAllocator&, const CBlockAllocator&) { return true; }
};

template <typename T>
using CBlockVector = std::vector<T, CBlockAllocator<T>>;

}  // namespace fw
