/*
 * Holds a CFixedArray in memory as pages of per_page_ elements, read from the stored array when
 * first needed and written back by Flush. pages_ maps a page number to its bytes, or null when not
 * loaded, and dirty_ marks the pages Flush must write. Page memory comes from chunks of 64 pages;
 * this code frees no page. With kOnDemandThenWhole, once the loaded pages pass an eighth of all
 * pages, every absent page is read in one pass. Elements past stored_count_ have been appended but
 * not flushed, and they read as zero.
 */
#include "poi/store/paged_array.h"

#include <algorithm>
#include <cstring>

#include "poi/container/storage_error.h"

namespace poi {
namespace {
constexpr uint32_t kChunkPages = 64;
// A pass over the whole array costs about as many file reads as demand reads
// of 1 / kPassFactor of its pages: it reads hundreds of pages at a time.
constexpr size_t kPassFactor = 8;
}  // namespace

CPagedArray::CPagedArray(CFixedArray array, Loading loading, uint32_t page_bytes)
    : array_(std::move(array)), whole_when_busy_(loading == Loading::kOnDemandThenWhole) {
  // There is always at least one element per page, even when an element is wider than page_bytes.
  // For example, 128-byte pages of 4-byte elements hold 32 elements each.
  per_page_ = std::max<uint32_t>(1, page_bytes / array_.width());
  count_ = stored_count_ = array_.Count();
  // Rounds up, so 100 elements at 32 per page give 4 pages, and the last page holds 4 elements.
  const uint32_t pages = (count_ + per_page_ - 1) / per_page_;
  pages_.Resize(pages);
  dirty_.Resize(pages);
}

void CPagedArray::OutOfRange(uint32_t i) const {
  RaiseDataError("element " + std::to_string(i) + " outside an array of " + std::to_string(count_));
}

uint8_t* CPagedArray::NewPage() {
  const size_t page_bytes = size_t{per_page_} * array_.width();
  // A new chunk is started when none exists or the last one has handed out all 64 pages. Earlier
  // chunks are left in place.
  if (chunks_.empty() || chunk_used_ == kChunkPages) {
    chunks_.emplace_back(new uint8_t[kChunkPages * page_bytes]);
    chunk_used_ = 0;
  }
  return &chunks_.back()[chunk_used_++ * page_bytes];
}

// demand_ only grows, so it crosses the threshold at most once. With 800 pages, the 101st page
// demanded returns true.
bool CPagedArray::Demand(size_t pages) {
  demand_ += pages;
  return whole_when_busy_ && demand_ > pages_.size() / kPassFactor;
}

uint8_t* CPagedArray::LoadPage(uint32_t page) {
  // LoadAll reads this page together with every other absent page, so the result is taken from
  // pages_.
  if (Demand(1)) {
    LoadAll();
    return pages_.Get(page);
  }
  const uint32_t first = page * per_page_;
  // Counts the elements of this page that exist in the file. A page at or past stored_count_ holds
  // only appended elements and reads nothing.
  const uint32_t stored = first < stored_count_ ? std::min(per_page_, stored_count_ - first) : 0;
  uint8_t* bytes = NewPage();
  if (stored > 0) array_.Read(first, stored, bytes);
  // Zeroes the part of the page past the stored elements, so unflushed appended elements read as
  // zero.
  std::memset(bytes + size_t{stored} * array_.width(), 0,
              size_t{per_page_ - stored} * array_.width());
  pages_[page] = bytes;
  return bytes;
}

void CPagedArray::LoadPagesOf(const std::vector<uint32_t>& elements, uint32_t n) {
  std::vector<uint32_t> wanted;  // in increasing order
  for (uint32_t e : elements) {
    if (e >= count_ || n == 0) continue;
    // Clamped to count_ - 1 and computed in 64 bits so e + n cannot wrap. With 32 per page, e = 31
    // and n = 2 give last = 32, so pages 0 and 1 are covered.
    const auto last = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{e} + n, count_) - 1);
    for (uint32_t page = e / per_page_; page <= last / per_page_; ++page) {
      // A page is added only when it is above the last one wanted. This keeps wanted sorted and
      // without duplicates.
      if (!pages_.Get(page) && (wanted.empty() || wanted.back() < page)) wanted.push_back(page);
    }
  }
  if (wanted.empty()) return;
  // The whole batch counts toward demand at once.
  if (Demand(wanted.size())) {
    LoadAll();
  } else {
    ReadPages(wanted);
  }
}

void CPagedArray::LoadAll() {
  std::vector<uint32_t> absent;
  for (uint32_t page = 0; page < pages_.size(); ++page) {
    if (!pages_.Get(page)) absent.push_back(page);
  }
  ReadPages(absent);
}

// Allocates and zero-fills the tail of each page, then collects the stored part of each page as a
// run. All runs are read in one ReadRuns call.
void CPagedArray::ReadPages(const std::vector<uint32_t>& pages) {
  std::vector<CFixedArray::Run> runs;
  for (uint32_t page : pages) {
    const uint32_t first = page * per_page_;
    const uint32_t stored = first < stored_count_ ? std::min(per_page_, stored_count_ - first) : 0;
    uint8_t* bytes = NewPage();
    std::memset(bytes + size_t{stored} * array_.width(), 0,
                size_t{per_page_ - stored} * array_.width());
    if (stored > 0) runs.push_back({first, stored, bytes});
    pages_[page] = bytes;
  }
  try {
    array_.ReadRuns(runs);
  } catch (...) {
    // Pages not read must not look read.
    for (uint32_t page : pages) pages_[page] = nullptr;
    throw;
  }
}

uint32_t CPagedArray::Append() {
  const uint32_t i = count_++;
  const uint32_t page = i / per_page_;
  // page can equal pages_.size() only when element i starts a new page, so the tables grow one
  // page at a time.
  if (page == pages_.size()) {
    pages_.Resize(page + 1);
    dirty_.Resize(page + 1);
  }
  uint8_t* element = Locate(i, true);
  std::fill_n(element, array_.width(), 0);
  return i;
}

void CPagedArray::Flush() {
  // The stored array is resized first, so writes of appended elements land inside it. The last
  // page writes only its count_ - first elements.
  if (count_ != stored_count_) array_.Resize(count_);
  stored_count_ = count_;
  for (uint32_t p = 0; p < pages_.size(); ++p) {
    if (!dirty_.Get(p)) continue;
    const uint32_t first = p * per_page_;
    if (first < count_) array_.Write(first, std::min(per_page_, count_ - first), pages_[p]);
    dirty_[p] = 0;
  }
}

}  // namespace poi
