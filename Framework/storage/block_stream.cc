/*
 * Presents a block container as a readable stream of its decoded content. Opening validates the
 * header and reads the codec bitmap. It walks the 16-bit length table once, keeping only each
 * group's file start and the end of the blocks. A group's per-block offsets are loaded as a
 * GroupTable when one of its blocks is first needed, and freed once none of its blocks remain in
 * the LRU cache. The cache is a doubly linked list held in index arrays, with block-to-node pages
 * per group. File reads go through two alternating windows, and Read decodes whole blocks from
 * block boundaries.
 */
#include "storage/block_stream.h"

#include <algorithm>
#include <cstring>

#include "core/block_memory.h"
#include "platform/byte_order.h"
#include "storage/bit_lz.h"
#include "storage/block_container_format.h"
#include "storage/data_error.h"
#include "storage/zlib_inflate.h"

namespace fw {

using namespace block_container;

// offsets are relative to the group's start. A table is freed when mask drops to 0.
struct CBlockStream::GroupTable {
  uint64_t mask;  // blocks of the group held by the LRU
  uint32_t offsets[kBlocksPerGroup];
};

// node holds a cache node per block of the group, or -1. used counts the blocks that are set, and
// the page is freed at zero.
struct CBlockStream::MapPage {
  int16_t node[kBlocksPerGroup];
  uint32_t used;
};
// Node indices are stored as int16_t, so the cache limit must fit in it.
static_assert(kMaxCachedBlocks <= INT16_MAX, "nodes are numbered in 16 bits");

namespace {

// Callers pass counts that ReadHeader has already bounded against the file size.
template <typename T>
T* AllocateArray(uint64_t count) {
  return static_cast<T*>(MemoryAllocate(static_cast<size_t>(count) * sizeof(T)));
}

}  // namespace

// On a bad header the status is returned and the new stream is released with it.
platform::Result<CRef<CBlockStream>> CBlockStream::Open(CRef<CStream> file,
                                                        const CNarrowString& name, int64_t base) {
  CRef<CBlockStream> stream(new CBlockStream);
  stream->file_ = std::move(file);
  stream->name_ = name;
  if (platform::Status header = stream->ReadHeader(base); !header.ok()) return header;
  return stream;
}

CBlockStream::~CBlockStream() { Close(); }

// A request lying wholly inside either window is served from it, and that window is marked newer.
// Since refills alternate, a window pointer stays valid through at most one further refill.
// Requests larger than a window are read straight into `fallback`, which must then hold count
// bytes.
const uint8_t* CBlockStream::ReadAt(int64_t at, uint32_t count, const char* what,
                                    uint8_t* fallback) {
  for (Window& w : windows_) {
    if (w.bytes != nullptr && at >= w.start && at - w.start + int64_t{count} <= w.length) {
      newer_window_ = static_cast<uint8_t>(&w - windows_);
      return w.bytes + (at - w.start);
    }
  }
  if (count > kReadWindow) {
    file_->Seek(at);
    if (file_->Read(fallback, static_cast<int32_t>(count)) != static_cast<int32_t>(count))
      RaiseDataError(name_, at, what);
    return fallback;
  }
  // The older window goes: the tables and the blocks around the one just
  // read stay while the stream reads somewhere else (the segment table at
  // the content's end, say) and comes back.
  newer_window_ ^= 1;
  Window& w = windows_[newer_window_];
  if (w.bytes == nullptr) w.bytes = static_cast<uint8_t*>(MemoryAllocate(kReadWindow));
  // Never past the file's end: a read there would only find nothing.
  const int64_t left = at < file_size_ ? file_size_ - at : 0;
  // At least count bytes, and a full window when the file holds that much past `at`. If count
  // exceeds what is left, the read comes up short and raises a data error.
  const int32_t want =
      static_cast<int32_t>(std::max<int64_t>(count, std::min<int64_t>(kReadWindow, left)));
  file_->Seek(at);
  const int32_t got = file_->Read(w.bytes, want);
  w.start = at;
  // A failed read leaves an empty window that no later request can hit.
  w.length = got > 0 ? static_cast<uint32_t>(got) : 0;
  if (w.length < count) RaiseDataError(name_, at, what);
  return w.bytes;
}

// Each check returns a status with the file offset it concerns, and -1 when base itself is
// negative.
platform::Status CBlockStream::ReadHeader(int64_t base) {
  auto fail = [&](int64_t at, const char* what) { return DataErrorStatus(name_, at, what); };
  int64_t file_size = file_->Size();
  file_size_ = file_size;
  if (base < 0 || file_size - base < int64_t{kHeaderSize})
    return fail(base < 0 ? -1 : base, "shorter than the container header");
  uint64_t available = static_cast<uint64_t>(file_size - base);

  const uint8_t* header = ReadAt(base, kHeaderSize, "short container header", nullptr);
  // The low byte is the version. The upper 24 bits count extra bytes that follow the header and
  // are skipped.
  uint32_t word0 = platform::LoadU32(header + kVersionAndExtraOffset);
  version_ = static_cast<uint8_t>(word0);
  uint64_t extra = word0 >> 8;
  block_size_ = platform::LoadU32(header + kBlockSizeOffset);
  content_size_ = platform::LoadU64(header + kContentSizeOffset);
  // x & (x-1) is zero only for powers of two: 4096 & 4095 = 0, but 4097 & 4096 != 0.
  if (block_size_ < kMinBlockSize || block_size_ > kMaxBlockSize ||
      (block_size_ & (block_size_ - 1)) != 0)
    return fail(base + kBlockSizeOffset, "block size is not a power of two from 16 to 1 MiB");

  block_count_ = block_container::BlockCount(content_size_, block_size_);
  // Every block costs a length entry and at least one stored byte.
  if (block_count_ > available)
    return fail(base + kContentSizeOffset, "more blocks than the file can hold");
  uint64_t bitmap_words = BitmapWords(block_count_);
  // The tables take the header, then the extra bytes, then 4 bytes per bitmap word, then 2 bytes
  // per length entry.
  uint64_t tables_end = kHeaderSize + extra + 4 * bitmap_words + 2 * block_count_;
  if (tables_end > available)
    return fail(base + kHeaderSize, "block tables run past the end of the file");

  cache_limit_ = static_cast<uint32_t>(std::min<uint64_t>(kMaxCachedBlocks, block_count_));
  int64_t at = base + static_cast<int64_t>(kHeaderSize + extra);

  codec_bits_ = AllocateArray<uint32_t>(bitmap_words);
  uint8_t chunk_buffer[kTableChunk * 4];
  // Tables are read in chunks of kTableChunk entries. chunk_buffer is the fallback for chunks
  // bigger than a window.
  for (uint64_t done = 0; done < bitmap_words;) {
    uint64_t n = std::min<uint64_t>(kTableChunk, bitmap_words - done);
    const uint8_t* chunk =
        ReadAt(at, static_cast<uint32_t>(n * 4), "short codec bitmap", chunk_buffer);
    for (uint64_t k = 0; k < n; ++k) codec_bits_[done + k] = platform::LoadU32(chunk + 4 * k);
    at += static_cast<int64_t>(n * 4);
    done += n;
  }

  length_table_ = at;
  group_count_ = std::max<uint64_t>(1, (block_count_ + kBlocksPerGroup - 1) / kBlocksPerGroup);
  groups_ = AllocateArray<Group>(group_count_);
  // The first block starts right after the length table. The loop below sets each group's start
  // when it reaches the group's first block.
  for (uint64_t g = 0; g < group_count_; ++g)
    groups_[g] = {length_table_ + static_cast<int64_t>(2 * block_count_), nullptr};
  int64_t running = length_table_ + static_cast<int64_t>(2 * block_count_);
  for (uint64_t done = 0; done < block_count_;) {
    uint64_t n = std::min<uint64_t>(kTableChunk, block_count_ - done);
    const uint8_t* chunk =
        ReadAt(at, static_cast<uint32_t>(n * 2), "short length table", chunk_buffer);
    at += static_cast<int64_t>(n * 2);
    for (uint64_t k = 0; k < n; ++k) {
      uint64_t i = done + k;
      if (i % kBlocksPerGroup == 0) groups_[i / kBlocksPerGroup].start = running;
      // Each 16-bit little-endian entry holds the stored length minus one. For example, entry
      // 0x00FF means 256 bytes, so lengths run from 1 to 65536.
      uint32_t stored = (uint32_t{chunk[2 * k]} | uint32_t{chunk[2 * k + 1]} << 8) + 1;
      if (stored > block_size_)
        return fail(at - static_cast<int64_t>(2 * (n - k)),
                    "a stored block is longer than the block size");
      running += stored;
    }
    done += n;
  }
  end_of_blocks_ = running;
  if (static_cast<uint64_t>(end_of_blocks_ - base) > available)
    return fail(length_table_, "blocks run past the end of the file");

  node_block_ = AllocateArray<int64_t>(cache_limit_ + 1);
  node_prev_ = AllocateArray<int32_t>(cache_limit_ + 1);
  node_next_ = AllocateArray<int32_t>(cache_limit_ + 1);
  // All nodes start free (block -1) in one chain from head 0 to the tail. New blocks take the
  // tail, so free nodes are used up before any cached block is evicted.
  for (uint32_t k = 0; k < cache_limit_; ++k) {
    node_block_[k] = -1;
    node_prev_[k] = static_cast<int32_t>(k) - 1;
    node_next_[k] = k + 1 < cache_limit_ ? static_cast<int32_t>(k + 1) : -1;
  }
  // With no blocks the cache is empty, with head and tail both -1.
  head_ = cache_limit_ > 0 ? 0 : -1;
  tail_ = static_cast<int32_t>(cache_limit_) - 1;
  map_ = AllocateArray<MapPage*>(group_count_);
  std::fill(map_, map_ + group_count_, nullptr);
  position_ = 0;
  return platform::Status();
}

// Each group's table and each map page are released before the arrays that hold them.
void CBlockStream::FreeTables() {
  if (groups_) {
    for (uint64_t g = 0; g < group_count_; ++g) MemoryRelease(groups_[g].table);
    MemoryRelease(groups_);
    groups_ = nullptr;
  }
  if (map_) {
    for (uint64_t g = 0; g < group_count_; ++g) MemoryRelease(map_[g]);
    MemoryRelease(map_);
    map_ = nullptr;
  }
  MemoryRelease(codec_bits_);
  MemoryRelease(node_block_);
  MemoryRelease(node_prev_);
  MemoryRelease(node_next_);
  MemoryRelease(stored_);
  for (Window& w : windows_) {
    MemoryRelease(w.bytes);
    w = {};
  }
  codec_bits_ = nullptr;
  node_block_ = nullptr;
  node_prev_ = node_next_ = nullptr;
  stored_ = nullptr;
}

void CBlockStream::Close() {
  FreeTables();
  if (file_) {
    file_->Close();
    file_.reset();
  }
}

// The last block may be shorter than block_size_.
uint32_t CBlockStream::DecodedLength(uint64_t i) const {
  return i + 1 == block_count_ ? LastBlockLength(content_size_, block_size_) : block_size_;
}

// No page means no block of that group is cached.
int32_t CBlockStream::MapGet(uint64_t block) const {
  MapPage* page = map_[block / kBlocksPerGroup];
  return page ? page->node[block % kBlocksPerGroup] : -1;
}

// BlockOffset only calls this for a block that is not mapped, so used equals the number of mapped
// blocks in the page.
void CBlockStream::MapSet(uint64_t block, int32_t node) {
  MapPage*& page = map_[block / kBlocksPerGroup];
  if (!page) {
    page = static_cast<MapPage*>(MemoryAllocate(sizeof(MapPage)));
    std::fill(std::begin(page->node), std::end(page->node), int16_t{-1});
    page->used = 0;
  }
  page->node[block % kBlocksPerGroup] = static_cast<int16_t>(node);
  ++page->used;
}

// The block must be mapped, which guarantees its page exists.
void CBlockStream::MapErase(uint64_t block) {
  MapPage*& page = map_[block / kBlocksPerGroup];
  page->node[block % kBlocksPerGroup] = -1;
  if (--page->used == 0) {
    MemoryRelease(page);
    page = nullptr;
  }
}

// Unlinks the node, then relinks it at the head. A node that is not the head always has a
// predecessor.
void CBlockStream::MoveToFront(int32_t node) {
  if (node == head_) return;
  node_next_[node_prev_[node]] = node_next_[node];
  if (node == tail_) {
    tail_ = node_prev_[node];
  } else {
    node_prev_[node_next_[node]] = node_prev_[node];
  }
  node_prev_[node] = -1;
  node_next_[node] = head_;
  node_prev_[head_] = node;
  head_ = node;
}

// The mask starts with only the requesting block. Slots past the group's last block get the
// group's total length, so every offset is defined.
void CBlockStream::LoadGroup(uint64_t group, uint64_t block) {
  GroupTable* table = static_cast<GroupTable*>(MemoryAllocate(sizeof(GroupTable)));
  groups_[group].table = table;
  table->mask = uint64_t{1} << (block % kBlocksPerGroup);
  uint64_t count = std::min<uint64_t>(block_count_ - kBlocksPerGroup * group, kBlocksPerGroup);
  const uint8_t* entries = ReadAt(length_table_ + static_cast<int64_t>(2 * kBlocksPerGroup * group),
                                  static_cast<uint32_t>(2 * count), "short length table", nullptr);
  uint32_t running = 0;
  for (uint64_t k = 0; k < count; ++k) {
    table->offsets[k] = running;
    running += (uint32_t{entries[2 * k]} | uint32_t{entries[2 * k + 1]} << 8) + 1;
  }
  for (uint64_t k = count; k < kBlocksPerGroup; ++k) table->offsets[k] = running;
}

// Returns the file offset of stored block i. For i == block_count it returns the end of the
// blocks, so offset(i+1) - offset(i) is the stored length even for the last block.
int64_t CBlockStream::BlockOffset(uint64_t i) {
  if (i >= block_count_) return end_of_blocks_;
  int32_t node = MapGet(i);
  bool entered = false;
  int64_t evicted = -1;
  // On a miss the least recently used node is reused. Its old block loses its map entry and its
  // mask bit.
  if (node < 0) {
    node = tail_;
    if (node_block_[node] >= 0) {
      evicted = node_block_[node];
      uint64_t j = static_cast<uint64_t>(evicted);
      if (GroupTable* t = groups_[j / kBlocksPerGroup].table)
        t->mask &= ~(uint64_t{1} << (j % kBlocksPerGroup));
      MapErase(j);
      --cached_;
    }
    node_block_[node] = static_cast<int64_t>(i);
    MapSet(i, node);
    ++cached_;
    entered = true;
  }
  MoveToFront(node);

  uint64_t g = i / kBlocksPerGroup;
  // LoadGroup sets the new block's bit itself, so the bit is only added here when the table was
  // already loaded.
  if (!groups_[g].table) {
    LoadGroup(g, i);
  } else if (entered) {
    groups_[g].table->mask |= uint64_t{1} << (i % kBlocksPerGroup);
  }
  // The evicted block's table is freed only after the new block's bit is set. When both blocks
  // share a group, the mask is then non-zero and the table is kept instead of being freed and
  // reread.
  if (evicted >= 0) {
    Group& old = groups_[static_cast<uint64_t>(evicted) / kBlocksPerGroup];
    if (old.table && old.table->mask == 0) {
      MemoryRelease(old.table);
      old.table = nullptr;
    }
  }
  return groups_[g].start + groups_[g].table->offsets[i % kBlocksPerGroup];
}

// A stored length equal to the decoded length means the block is stored raw. Otherwise the bitmap
// chooses bit LZ or zlib, and zlib must produce exactly the decoded length.
void CBlockStream::DecodeBlock(uint64_t i, const uint8_t* stored, uint32_t stored_length,
                               uint8_t* out) {
  uint32_t length = DecodedLength(i);
  if (stored_length == length) {
    std::memcpy(out, stored, length);
    return;
  }
  if (UsesBitLz(i)) {
    if (!BitLzDecode(stored, stored_length, out, length))
      RaiseDataError(name_, BlockOffset(i), "bit LZ block does not decode");
    return;
  }
  size_t produced = 0;
  if (InflateZlib(stored, stored_length, out, length, &produced) != InflateResult::kOk ||
      produced != length)
    RaiseDataError(name_, BlockOffset(i), "zlib block does not decode");
}

// Returns 0 at or past the end, and -1 for a read that does not start on a block boundary or does
// not cover whole blocks.
int32_t CBlockStream::Read(void* buffer, int32_t count) {
  if (!file_ || count <= 0 || position_ < 0) return 0;
  uint64_t position = static_cast<uint64_t>(position_);
  if (position >= content_size_) return 0;
  uint64_t length = static_cast<uint64_t>(count);
  // The length is clamped to the content. With 4096-byte blocks and 10000 bytes of content, a read
  // of 4096 at 8192 becomes 1808 bytes ending at the content's end, and is allowed. A read of 100
  // at 4096 returns -1.
  if (position + length >= content_size_) length = content_size_ - position;
  // The page cache reads whole blocks from a boundary; anything else would
  // make the decoder write past the caller's buffer.
  if (position % block_size_ != 0 ||
      (length % block_size_ != 0 && position + length != content_size_))
    return -1;

  uint64_t first = position / block_size_;
  uint64_t last = (position + length - 1) / block_size_;
  // A stored block is never longer than block_size_. The scratch buffer is only needed when a
  // block can exceed a read window, because only then does ReadAt use the fallback.
  if (!stored_ && block_size_ > kReadWindow)
    stored_ = static_cast<uint8_t*>(MemoryAllocate(block_size_));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t produced = 0;
  for (uint64_t i = first; i <= last; ++i) {
    int64_t start = BlockOffset(i);
    // Both offsets are taken before the read, so a cache eviction caused by looking up i+1 cannot
    // disturb `start`.
    uint32_t stored_length = static_cast<uint32_t>(BlockOffset(i + 1) - start);
    const uint8_t* stored = ReadAt(start, stored_length, "short stored block", stored_);
    DecodeBlock(i, stored, stored_length, out + produced);
    produced += DecodedLength(i);
  }
  position_ += static_cast<int64_t>(produced);
  return static_cast<int32_t>(produced);
}

uint32_t CBlockStream::CachedBlocks() const { return cached_; }

// Reports whether a group's per-block offsets are currently loaded.
bool CBlockStream::GroupLoaded(uint64_t group) const {
  return group < group_count_ && groups_[group].table;
}

uint64_t CBlockStream::LoadedGroups() const {
  uint64_t n = 0;
  for (uint64_t g = 0; g < group_count_; ++g) n += groups_[g].table != nullptr;
  return n;
}

}  // namespace fw
