// The block cache of a block-layout file: a fixed number of block-sized
// entries, replaced round-robin, written back when evicted and when flushed.
#pragma once

#include <cstdint>
#include <vector>

#include "container_file.h"

namespace poi {

inline constexpr uint32_t kStoreCacheBytes = 2097152;

class StoreCache {
 public:
  // 2 MiB / block_size entries (at least 2) over `file`, which it borrows.
  StoreCache(ContainerFile* file, uint32_t block_size);

  // The block table covers blocks 0 .. count - 1.
  uint32_t table_size() const { return static_cast<uint32_t>(table_.size()); }
  void SetTableSize(uint32_t count);
  void AddTableSlot() { table_.push_back(kNone); }
  // Forgets `block` without writing it back.
  void Drop(uint32_t block);

  // The bytes of `block`, read on a miss (evicting round-robin). With `dirty`
  // the entry is marked for write-back; with `overwrite` the caller replaces
  // the whole block, so a miss need not read it.
  uint8_t* Get(uint32_t block, bool dirty, bool overwrite = false);
  // True when `block` sits in the cache with changes not yet written.
  bool IsDirty(uint32_t block) const;
  bool Holds(uint32_t block) const { return block < table_.size() && table_[block] != kNone; }
  void WriteBackAll();

  uint32_t capacity() const { return static_cast<uint32_t>(owner_.size()); }

 private:
  static constexpr int32_t kNone = -1;
  void WriteBack(uint32_t entry);

  ContainerFile* file_;
  uint32_t block_size_;
  std::vector<int32_t> table_;  // block -> entry
  std::vector<int32_t> owner_;  // entry -> block
  std::vector<uint8_t> dirty_;
  std::vector<uint8_t> data_;
  uint32_t cursor_ = 0;
};

}  // namespace poi
