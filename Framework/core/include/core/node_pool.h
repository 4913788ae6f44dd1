// Fixed-size nodes for the tree containers, taken from slabs so that adding
// and removing elements rarely reaches the memory manager.
//
// Up to 32 slabs: the first holds 32 nodes, each further one twice as many as
// the one before. Returned nodes go on a free stack and are taken first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fw {

class CNodePool {
 public:
  static constexpr int kMaxSlabs = 32;
  static constexpr int kFirstSlabNodes = 32;

  explicit CNodePool(size_t node_size);
  ~CNodePool();
  CNodePool(const CNodePool&) = delete;
  CNodePool& operator=(const CNodePool&) = delete;

  // Uninitialised memory for one node.
  void* Take();
  void Return(void* node);

  int InUse() const { return in_use_; }
  int SlabCount() const { return slab_count_; }

 private:
  size_t node_size_;
  char* slabs_[kMaxSlabs] = {};
  int slab_count_ = 0;
  int slab_capacity_ = kFirstSlabNodes / 2;  // doubled before each slab is made
  int slab_used_ = 0;                        // nodes handed out of the current slab
  void** free_ = nullptr;
  int free_count_ = 0;
  int free_capacity_ = 0;
  int in_use_ = 0;
};

}  // namespace fw
