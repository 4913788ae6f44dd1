// Fixed-size pages of decompressed content, one page per block.
//
// At most C pages of P bytes each. A page's memory is taken from the heap
// (not from the block memory manager) the first time it is needed and is
// charged to the system memory budget, so a cache costs only the pages it has
// loaded, and goes back with the cache.
// Pages are found by hashing (owning stream, page number) into 2^k buckets
// and are recycled least recently used first. One cache may serve several streams of the same
// block size; each page records its owner. Not thread-safe.
//
// A small direct-mapped memo of recent (stream, page) hits sits in front of
// the buckets and is cleared whenever a page is loaded or forgotten. A memo
// hit does not move its page in the LRU list, so between two loads pages
// keep the order of their first use since the last load, which is the order
// that decides the next eviction unless every page has been used since.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lru_order.h"
#include "core/ref_object.h"
#include "storage/stream.h"

namespace fw {

class CPageCache final : public CRefObject {
 public:
  // A cache of budget / page_size pages of `page_size` bytes (a power of two).
  // Null when that is no page at all. A page the heap refuses when it is
  // first needed (or the budget refuses) raises kErrorNotEnoughMemory.
  static CRef<CPageCache> Create(uint32_t page_size, uint64_t budget);

  // Copies `length` bytes at content position `position` of `stream`,
  // loading pages through the stream (seek to the page, read one page).
  // Raises kErrorData when the stream delivers fewer bytes than the range
  // needs; callers keep ranges inside the content.
  void Read(CStream* stream, int64_t position, size_t length, void* buffer);

  // The bytes at `position` in place when all `length` bytes lie in one
  // page, else null (the caller then uses Read). Valid until the next call
  // that may load a page. Raises as Read does.
  const uint8_t* Span(CStream* stream, int64_t position, size_t length) {
    const uint64_t page = static_cast<uint64_t>(position) >> page_shift_;
    const uint32_t offset = static_cast<uint32_t>(position) & (page_size_ - 1);
    const Memo& memo = memo_[page % kMemoSlots];
    if (memo.generation == generation_ && memo.page == page && memo.owner == stream &&
        offset + length <= memo.valid)
      return memo.bytes + offset;
    return SpanSlow(stream, position, length);
  }

  // Drops the pages of `stream`, so that a stream created later at the same
  // address cannot see them. Call before a stream that shares the cache goes.
  void Forget(const CStream* stream);

  uint32_t PageSize() const { return page_size_; }
  uint32_t PageShift() const { return page_shift_; }
  uint32_t PageCount() const { return page_count_; }
  uint32_t BucketCount() const { return bucket_mask_ + 1; }
  uint32_t UsedCount() const { return used_; }
  // Page loads so far, for tests and benchmarks.
  uint64_t Loads() const { return loads_; }

 private:
  struct Page;
  CPageCache() = default;
  ~CPageCache() override;
  const uint8_t* FindOrLoad(CStream* stream, uint64_t page, uint32_t* valid);
  const uint8_t* SpanSlow(CStream* stream, int64_t position, size_t length);
  void Unchain(int32_t index);
  uint32_t BucketOf(const CStream* stream, uint64_t page) const;

  struct Memo {
    const CStream* owner;
    uint64_t page;
    uint64_t generation;
    const uint8_t* bytes;
    uint32_t valid;
  };
  static constexpr uint32_t kMemoSlots = 64;
  Memo memo_[kMemoSlots] = {};
  uint64_t generation_ = 1;

  uint32_t page_size_ = 0;
  uint32_t page_shift_ = 0;
  uint32_t page_count_ = 0;
  uint32_t bucket_mask_ = 0;
  Page* pages_ = nullptr;
  int32_t* buckets_ = nullptr;
  uint32_t used_ = 0;
  CLruOrder lru_;
  uint64_t loads_ = 0;
};

}  // namespace fw
