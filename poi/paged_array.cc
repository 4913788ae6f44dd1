/*
 * Caches a FixedArray's elements in memory pages. LoadPage and LoadAll fill pages from the stored
 * elements; Locate and Append return pointers into page bytes and mark pages dirty; Flush resizes
 * the array to count_ and writes dirty pages back. count_ is the in-memory length and
 * stored_count_ is the length the array had at construction or the last Flush. Elements at or past
 * stored_count_ are never read from the array, so they start as zeros.
 */
#include "paged_array.h"

#include <algorithm>
#include <cstring>

#include "storage_error.h"

namespace poi {
namespace {
// Small pages: tree walks touch scattered elements, and a page costs its
// blocks to load.
constexpr uint32_t kPageBytes = 1024;
}  // namespace

PagedArray::PagedArray(FixedArray array) : array_(std::move(array)) {
  // For width 12 this is 1024 / 12 = 85 elements per page; a width above 1024 gives 0, which is
  // raised to 1.
  per_page_ = std::max<uint32_t>(1, kPageBytes / array_.width());
  count_ = stored_count_ = array_.Count();
}

PagedArray::Page& PagedArray::LoadPage(uint32_t page) {
  if (page >= pages_.size()) pages_.resize(page + 1);
  std::unique_ptr<Page>& slot = pages_[page];
  if (!slot) {
    slot = std::make_unique<Page>();
    // The whole page is zeroed first, so slots past the stored elements read as zeros.
    slot->bytes.assign(size_t{per_page_} * array_.width(), 0);
    const uint32_t first = page * per_page_;
    // Pages made only by Append are not read. A partial last page reads only its stored part: with
    // 85 per page and 100 stored, page 1 reads 15 elements.
    if (first < stored_count_) {
      array_.Read(first, std::min(per_page_, stored_count_ - first), slot->bytes.data());
    }
  }
  return *slot;
}

void PagedArray::LoadAll() {
  if (stored_count_ == 0) return;
  // Ceiling division: 100 stored at 85 per page gives 2 pages.
  const uint32_t page_count = (stored_count_ + per_page_ - 1) / per_page_;
  if (pages_.size() < page_count) pages_.resize(page_count);
  const size_t page_bytes = size_t{per_page_} * array_.width();
  // Runs of missing pages are read together, in chunks of bounded size.
  constexpr uint32_t kChunkPages = 256;
  std::vector<uint8_t> chunk;
  for (uint32_t p = 0; p < page_count;) {
    if (pages_[p]) {
      ++p;
      continue;
    }
    uint32_t q = p;
    while (q < page_count && q - p < kChunkPages && !pages_[q]) ++q;
    const uint32_t first = p * per_page_;
    // Clipped to stored_count_, so a run ending at the last page reads only the stored elements.
    // In the example above that is 100 - 0 = 100, not 170.
    const uint32_t n = std::min(stored_count_, q * per_page_) - first;
    chunk.resize(size_t{n} * array_.width());
    array_.Read(first, n, chunk.data());
    for (uint32_t k = p; k < q; ++k) {
      auto page = std::make_unique<Page>();
      page->bytes.assign(page_bytes, 0);
      const size_t from = size_t{k - p} * page_bytes;
      // Each page in the run starts below stored_count_, so from < chunk.size(). Only the last
      // page copies fewer than page_bytes.
      std::memcpy(page->bytes.data(), chunk.data() + from, std::min(page_bytes, chunk.size() - from));
      pages_[k] = std::move(page);
    }
    p = q;
  }
}

uint8_t* PagedArray::Locate(uint32_t i, bool dirty) {
  // The bound is count_, not stored_count_, so appended elements are reachable before Flush.
  if (i >= count_) {
    RaiseDataError("element " + std::to_string(i) + " outside an array of " + std::to_string(count_));
  }
  Page& page = LoadPage(i / per_page_);
  // OR keeps a page dirty when it is later only read.
  page.dirty |= dirty;
  return &page.bytes[size_t{i % per_page_} * array_.width()];
}

uint32_t PagedArray::Append() {
  const uint32_t i = count_++;
  Page& page = LoadPage(i / per_page_);
  // The page is marked dirty so Flush writes the new element even if it stays all zeros.
  page.dirty = true;
  std::fill_n(&page.bytes[size_t{i % per_page_} * array_.width()], array_.width(), 0);
  return i;
}

void PagedArray::Flush() {
  // The array is resized before the writes, so pages holding appended elements land inside its new
  // length.
  if (count_ != stored_count_) array_.Resize(count_);
  stored_count_ = count_;
  for (uint32_t p = 0; p < pages_.size(); ++p) {
    Page* page = pages_[p].get();
    if (!page || !page->dirty) continue;
    const uint32_t first = p * per_page_;
    // The last page writes only up to count_.
    if (first < count_) array_.Write(first, std::min(per_page_, count_ - first), page->bytes.data());
    page->dirty = false;
  }
}

}  // namespace poi
