/*
 * Implements the round-robin block cache over a borrowed ContainerFile. table_ maps a block to its
 * entry, or kNone, and owner_ maps an entry back to its block; Get and Drop keep the two in step.
 * A miss takes the entry at cursor_, writes back that entry's block if it is dirty, unlinks it,
 * and moves the cursor to the next entry.
 */
#include "store_cache.h"

#include <algorithm>
#include <cassert>

namespace poi {

StoreCache::StoreCache(ContainerFile* file, uint32_t block_size)
    : file_(file), block_size_(block_size) {
  // 4096-byte blocks give 512 entries. Blocks over 1 MiB still get 2 entries.
  const uint32_t entries = std::max<uint32_t>(2, kStoreCacheBytes / block_size);
  owner_.assign(entries, kNone);
  dirty_.assign(entries, 0);
  data_.resize(size_t{entries} * block_size);
}

void StoreCache::SetTableSize(uint32_t count) {
  // Blocks cut off by shrinking are dropped without being written back.
  for (uint32_t b = count; b < table_.size(); ++b) Drop(b);
  table_.resize(count, kNone);
}

void StoreCache::Drop(uint32_t block) {
  if (block >= table_.size() || table_[block] == kNone) return;
  const int32_t entry = table_[block];
  owner_[entry] = kNone;
  dirty_[entry] = 0;
  table_[block] = kNone;
}

void StoreCache::WriteBack(uint32_t entry) {
  const int64_t position = int64_t{owner_[entry]} * block_size_;
  // The write stops at the file's length. With 4096-byte blocks and a 10000-byte file, block 2
  // writes 1808 bytes. A block wholly past the end writes nothing but is still marked clean.
  const int64_t count = std::min<int64_t>(block_size_, file_->Length() - position);
  if (count > 0) file_->Write(position, &data_[size_t{entry} * block_size_], static_cast<size_t>(count));
  dirty_[entry] = 0;
}

uint8_t* StoreCache::Get(uint32_t block, bool dirty, bool overwrite) {
  assert(block < table_.size() && "block outside the block table");
  int32_t entry = table_[block];
  if (entry == kNone) {
    entry = static_cast<int32_t>(cursor_);
    if (owner_[entry] != kNone) {
      if (dirty_[entry]) WriteBack(entry);
      // The evicted block's table slot is reset, so its next Get misses and rereads it.
      table_[owner_[entry]] = kNone;
    }
    uint8_t* bytes = &data_[size_t{static_cast<uint32_t>(entry)} * block_size_];
    // With overwrite the read is skipped, and the entry holds stale bytes until the caller fills
    // the whole block.
    if (!overwrite) file_->Read(int64_t{block} * block_size_, bytes, block_size_);
    owner_[entry] = static_cast<int32_t>(block);
    dirty_[entry] = 0;
    table_[block] = entry;
    cursor_ = cursor_ + 1 == owner_.size() ? 0 : cursor_ + 1;
  }
  if (dirty) dirty_[entry] = 1;
  return &data_[size_t{static_cast<uint32_t>(entry)} * block_size_];
}

bool StoreCache::IsDirty(uint32_t block) const { return Holds(block) && dirty_[table_[block]]; }

void StoreCache::WriteBackAll() {
  // In block order, so consecutive blocks reach the file as one write.
  std::vector<uint32_t> entries;
  for (uint32_t e = 0; e < owner_.size(); ++e) {
    if (owner_[e] != kNone && dirty_[e]) entries.push_back(e);
  }
  // The entries are ordered by the block each one holds.
  std::sort(entries.begin(), entries.end(),
            [this](uint32_t a, uint32_t b) { return owner_[a] < owner_[b]; });
  for (uint32_t e : entries) WriteBack(e);
}

}  // namespace poi
