/*
 * Caches fixed-size blocks of a CContainerFile in a ring of entries, at least two of them. A paged
 * table maps each block number to its entry, or kNone, while owner_ maps each entry back to its
 * block and dirty_ marks entries that must be written back. Get takes the entry at cursor_ in turn
 * and writes it back first if it is dirty, so blocks are evicted in the order they were loaded,
 * not by when they were last used. Entry buffers are allocated one chunk of kChunkEntries at a
 * time as the ring grows.
 */
#include "poi/container/store_cache.h"

#include <algorithm>
#include <cassert>

namespace poi {

CStoreCache::CStoreCache(CContainerFile* file, uint32_t block_size, uint32_t bytes)
    : file_(file), block_size_(block_size), capacity_(std::max<uint32_t>(2, bytes / block_size)) {
  // This is the number of chunks needed to cover capacity_ entries, rounded up.
  chunks_.resize((capacity_ + kChunkEntries - 1) >> kChunkBits);
}

void CStoreCache::SetEntry(uint32_t block, int32_t entry) {
  const uint32_t page = block >> kTablePageBits;
  if (page >= table_.size()) table_.resize(page + 1);
  // Table pages are created only when first needed, filled with kNone.
  if (!table_[page]) {
    table_[page].reset(new int32_t[kTablePageSize]);
    std::fill_n(table_[page].get(), kTablePageSize, kNone);
  }
  table_[page][block & (kTablePageSize - 1)] = entry;
}

void CStoreCache::SetTableSize(uint32_t count) {
  // When the table shrinks, cached blocks at or past count are dropped without being written back,
  // even if they are dirty.
  for (uint32_t e = 0; e < owner_.size(); ++e) {
    if (owner_[e] != kNone && static_cast<uint32_t>(owner_[e]) >= count)
      Drop(static_cast<uint32_t>(owner_[e]));
  }
  table_size_ = count;
}

void CStoreCache::Drop(uint32_t block) {
  const int32_t entry = EntryOf(block);
  if (entry == kNone) return;
  owner_[entry] = kNone;
  dirty_[entry] = 0;
  SetEntry(block, kNone);
}

void CStoreCache::WriteBack(uint32_t entry) {
  const int64_t position = int64_t{owner_[entry]} * block_size_;
  // The last block may be partial. With 128-byte blocks and a 300-byte file, block 2 writes only
  // 44 bytes, and a block that starts past the end writes nothing.
  const int64_t count = std::min<int64_t>(block_size_, file_->Length() - position);
  if (count > 0)
    file_->Write(position, Bytes(static_cast<int32_t>(entry)), static_cast<size_t>(count));
  dirty_[entry] = 0;
}

uint8_t* CStoreCache::Get(uint32_t block, bool dirty, bool overwrite) {
  assert(block < table_size_ && "block outside the block table");
  int32_t entry = EntryOf(block);
  if (entry == kNone) {
    entry = static_cast<int32_t>(cursor_);
    // cursor_ equals owner_.size() only while the ring is still growing; a new entry is appended
    // and its chunk allocated.
    if (cursor_ == owner_.size()) {
      owner_.push_back(kNone);
      dirty_.push_back(0);
      std::unique_ptr<uint8_t[]>& chunk = chunks_[cursor_ >> kChunkBits];
      if (!chunk) chunk.reset(new uint8_t[size_t{kChunkEntries} * block_size_]);
    }
    if (owner_[entry] != kNone) {
      if (dirty_[entry]) WriteBack(static_cast<uint32_t>(entry));
      SetEntry(static_cast<uint32_t>(owner_[entry]), kNone);
    }
    // With overwrite set the caller will replace the whole block, so reading the old bytes is
    // skipped.
    if (!overwrite) file_->Read(int64_t{block} * block_size_, Bytes(entry), block_size_);
    owner_[entry] = static_cast<int32_t>(block);
    dirty_[entry] = 0;
    SetEntry(block, entry);
    cursor_ = cursor_ + 1 == capacity_ ? 0 : cursor_ + 1;
  }
  // A hit can also become dirty, and a later clean Get never clears the mark.
  if (dirty) dirty_[entry] = 1;
  return Bytes(entry);
}

bool CStoreCache::IsDirty(uint32_t block) const {
  const int32_t entry = EntryOf(block);
  return entry != kNone && dirty_[entry];
}

void CStoreCache::WriteBackAll() {
  // In block order, so consecutive blocks reach the file as one write.
  std::vector<uint32_t> entries;
  for (uint32_t e = 0; e < owner_.size(); ++e) {
    if (owner_[e] != kNone && dirty_[e]) entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(),
            [this](uint32_t a, uint32_t b) { return owner_[a] < owner_[b]; });
  for (uint32_t e : entries) WriteBack(e);
}

}  // namespace poi
