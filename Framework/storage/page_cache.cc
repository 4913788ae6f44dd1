#include "storage/page_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/block_memory.h"
#include "core/error.h"
#include "platform/system_memory.h"
#include "storage/block_stream.h"
#include "storage/data_error.h"

namespace fw {

struct CPageCache::Page {
  uint64_t number;
  const CStream* owner;  // null while the page holds nothing
  int32_t next_in_bucket;
  CLruLinks lru;
  uint32_t valid;  // bytes the stream delivered
  uint8_t* bytes;
};

namespace {

// ⌊log2⌋ of a byte, looked up a byte at a time.
constexpr struct Log2Table {
  uint8_t v[256];
  constexpr Log2Table() : v() {
    for (int i = 2; i < 256; ++i) v[i] = static_cast<uint8_t>(v[i / 2] + 1);
  }
} kLog2;

uint32_t FloorLog2(uint32_t x) {
  if (x >> 24) return 24 + kLog2.v[x >> 24];
  if (x >> 16) return 16 + kLog2.v[x >> 16];
  if (x >> 8) return 8 + kLog2.v[x >> 8];
  return kLog2.v[x];
}

}  // namespace

CRef<CPageCache> CPageCache::Create(uint32_t page_size, uint64_t budget) {
  if (page_size == 0 || (page_size & (page_size - 1)) != 0) return nullptr;
  uint64_t count = budget / page_size;
  if (count == 0 || count > (1u << 24)) return nullptr;
  CRef<CPageCache> cache(new CPageCache);
  cache->page_size_ = page_size;
  cache->page_shift_ = FloorLog2(page_size);
  cache->page_count_ = static_cast<uint32_t>(count);
  cache->bucket_mask_ = (1u << FloorLog2(cache->page_count_)) - 1;
  // Descriptors are set up as they are handed out, pages made then too.
  cache->pages_ = static_cast<Page*>(MemoryAllocate(sizeof(Page) * count));
  cache->buckets_ =
      static_cast<int32_t*>(MemoryAllocate(sizeof(int32_t) * (cache->bucket_mask_ + 1)));
  std::fill(cache->buckets_, cache->buckets_ + cache->bucket_mask_ + 1, -1);
  return cache;
}

CPageCache::~CPageCache() {
  for (uint32_t i = 0; i < used_; ++i) {
    std::free(pages_[i].bytes);
    platform::ReleaseHeapMemory(page_size_);
  }
  MemoryRelease(pages_);
  MemoryRelease(buckets_);
}

uint32_t CPageCache::BucketOf(const CStream* stream, uint64_t page) const {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(stream) ^ page) & bucket_mask_);
}

void CPageCache::Unchain(int32_t index) {
  Page& p = pages_[index];
  if (!p.owner) return;
  int32_t* link = &buckets_[BucketOf(p.owner, p.number)];
  while (*link != index) link = &pages_[*link].next_in_bucket;
  *link = p.next_in_bucket;
  p.owner = nullptr;
}

const uint8_t* CPageCache::FindOrLoad(CStream* stream, uint64_t page, uint32_t* valid) {
  Memo& memo = memo_[page % kMemoSlots];
  if (memo.generation == generation_ && memo.page == page && memo.owner == stream) {
    *valid = memo.valid;
    return memo.bytes;
  }
  uint32_t bucket = BucketOf(stream, page);
  for (int32_t i = buckets_[bucket]; i >= 0; i = pages_[i].next_in_bucket) {
    Page& p = pages_[i];
    if (p.number == page && p.owner == stream) {
      lru_.Touch(pages_, i);
      *valid = p.valid;
      memo = {stream, page, generation_, p.bytes, p.valid};
      return p.bytes;
    }
  }
  // Any load may recycle a page some memo entry points at.
  ++generation_;

  int32_t index;
  if (used_ == page_count_) {
    index = lru_.Oldest();
    Unchain(index);
    lru_.Remove(pages_, index);
  } else {
    // A page's memory is taken when its descriptor is first used: an open
    // that reads a few blocks costs a few pages, not the whole budget. It
    // is charged to the device's memory budget here, in every build, rather
    // than through whatever allocation functions the program links.
    if (!platform::ChargeHeapMemory(page_size_)) RaiseError(kErrorNotEnoughMemory);
    auto* bytes = static_cast<uint8_t*>(std::malloc(page_size_));
    if (!bytes) {
      platform::ReleaseHeapMemory(page_size_);
      RaiseError(kErrorNotEnoughMemory);
    }
    index = static_cast<int32_t>(used_++);
    pages_[index] = {0, nullptr, -1, {}, 0, bytes};
  }
  // Linked into the LRU before loading so that a load that raises leaves an
  // empty page behind, never a lost one.
  lru_.PushNewest(pages_, index);
  Page& p = pages_[index];
  stream->Seek(static_cast<int64_t>(page << page_shift_));
  int32_t n = stream->Read(p.bytes, static_cast<int32_t>(page_size_));
  ++loads_;
  p.valid = n > 0 ? static_cast<uint32_t>(n) : 0;
  p.number = page;
  p.owner = stream;
  p.next_in_bucket = buckets_[bucket];
  buckets_[bucket] = index;
  *valid = p.valid;
  memo = {stream, page, generation_, p.bytes, p.valid};
  return p.bytes;
}

void CPageCache::Read(CStream* stream, int64_t position, size_t length, void* buffer) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t page = static_cast<uint64_t>(position) >> page_shift_;
  uint32_t offset = static_cast<uint32_t>(position) & (page_size_ - 1);
  while (length > 0) {
    uint32_t valid = 0;
    const uint8_t* bytes = FindOrLoad(stream, page, &valid);
    size_t k = std::min<size_t>(length, page_size_ - offset);
    if (offset + k > valid) {
      auto* blocks = dynamic_cast<CBlockStream*>(stream);
      RaiseDataError(blocks ? blocks->Name() : CNarrowString("content"),
                     static_cast<int64_t>(page << page_shift_) + valid, "content ends early");
    }
    if (k > 32) {
      std::memcpy(out, bytes + offset, k);
    } else {
      for (size_t i = 0; i < k; ++i) out[i] = bytes[offset + i];
    }
    out += k;
    length -= k;
    offset = 0;
    ++page;
  }
}

const uint8_t* CPageCache::SpanSlow(CStream* stream, int64_t position, size_t length) {
  uint32_t offset = static_cast<uint32_t>(position) & (page_size_ - 1);
  if (offset + length > page_size_) return nullptr;
  uint32_t valid = 0;
  const uint8_t* bytes = FindOrLoad(stream, static_cast<uint64_t>(position) >> page_shift_, &valid);
  if (offset + length > valid) {
    auto* blocks = dynamic_cast<CBlockStream*>(stream);
    RaiseDataError(blocks ? blocks->Name() : CNarrowString("content"), position,
                   "content ends early");
  }
  return bytes + offset;
}

void CPageCache::Forget(const CStream* stream) {
  ++generation_;
  for (uint32_t i = 0; i < used_; ++i) {
    if (pages_[i].owner == stream) {
      Unchain(static_cast<int32_t>(i));
      // Least recently used: taken again first.
      lru_.Remove(pages_, static_cast<int32_t>(i));
      lru_.PushOldest(pages_, static_cast<int32_t>(i));
    }
  }
}

}  // namespace fw
