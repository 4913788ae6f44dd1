// The block cache of a block-layout file: a fixed number of block-sized
// entries, replaced round-robin, written back when evicted and when flushed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "poi/container/container_file.h"

namespace poi {

inline constexpr uint32_t kStoreCacheBytes = 2097152;

class CStoreCache {
 public:
  // bytes / block_size entries (at least 2) over `file`, which it borrows.
  CStoreCache(CContainerFile* file, uint32_t block_size, uint32_t bytes = kStoreCacheBytes);

  // The block table covers blocks 0 .. count - 1.
  uint32_t table_size() const { return table_size_; }
  void SetTableSize(uint32_t count);
  void AddTableSlot() { ++table_size_; }
  // Forgets `block` without writing it back.
  void Drop(uint32_t block);

  // The bytes of `block`, read on a miss (evicting round-robin). With `dirty`
  // the entry is marked for write-back; with `overwrite` the caller replaces
  // the whole block, so a miss need not read it.
  uint8_t* Get(uint32_t block, bool dirty, bool overwrite = false);
  // True when `block` sits in the cache with changes not yet written.
  bool IsDirty(uint32_t block) const;
  bool Holds(uint32_t block) const { return EntryOf(block) != kNone; }
  // The cached bytes of `block`, or null when it is not held.
  const uint8_t* Find(uint32_t block) const {
    const int32_t entry = EntryOf(block);
    return entry == kNone ? nullptr : Bytes(entry);
  }
  void WriteBackAll();

  uint32_t capacity() const { return capacity_; }

 private:
  static constexpr int32_t kNone = -1;
  // The block table is kept in pages made on first use, so a large file costs
  // memory only for the blocks that pass through the cache.
  static constexpr uint32_t kTablePageBits = 9;
  static constexpr uint32_t kTablePageSize = 1u << kTablePageBits;

  int32_t EntryOf(uint32_t block) const {
    const uint32_t page = block >> kTablePageBits;
    if (block >= table_size_ || page >= table_.size() || !table_[page]) return kNone;
    return table_[page][block & (kTablePageSize - 1)];
  }
  void SetEntry(uint32_t block, int32_t entry);
  uint8_t* Bytes(int32_t entry) const {
    const auto e = static_cast<uint32_t>(entry);
    return &chunks_[e >> kChunkBits][size_t{e & (kChunkEntries - 1)} * block_size_];
  }
  void WriteBack(uint32_t entry);

  CContainerFile* file_;
  uint32_t block_size_;
  uint32_t table_size_ = 0;
  std::vector<std::unique_ptr<int32_t[]>> table_;  // block -> entry, by page
  // Entries come into use in order as the cursor first passes them, so a
  // short session (a reader's first query) pays only for the ones it used.
  uint32_t capacity_;
  std::vector<int32_t> owner_;  // entry -> block, for the entries in use
  std::vector<uint8_t> dirty_;
  // The entries' bytes, in chunks made as the entries come into use; left
  // uninitialised, as entries are filled before they are read.
  static constexpr uint32_t kChunkBits = 7;
  static constexpr uint32_t kChunkEntries = 1u << kChunkBits;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  uint32_t cursor_ = 0;
};

}  // namespace poi
