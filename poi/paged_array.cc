#include "paged_array.h"

#include <algorithm>

#include "storage_error.h"

namespace poi {
namespace {
// Small pages: tree walks touch scattered elements, and a page costs its
// blocks to load.
constexpr uint32_t kPageBytes = 1024;
}  // namespace

PagedArray::PagedArray(FixedArray array) : array_(std::move(array)) {
  per_page_ = std::max<uint32_t>(1, kPageBytes / array_.width());
  count_ = stored_count_ = array_.Count();
}

PagedArray::Page& PagedArray::LoadPage(uint32_t page) {
  if (page >= pages_.size()) pages_.resize(page + 1);
  std::unique_ptr<Page>& slot = pages_[page];
  if (!slot) {
    slot = std::make_unique<Page>();
    slot->bytes.assign(size_t{per_page_} * array_.width(), 0);
    const uint32_t first = page * per_page_;
    if (first < stored_count_) {
      array_.Read(first, std::min(per_page_, stored_count_ - first), slot->bytes.data());
    }
  }
  return *slot;
}

uint8_t* PagedArray::Locate(uint32_t i, bool dirty) {
  if (i >= count_) {
    RaiseDataError("element " + std::to_string(i) + " outside an array of " + std::to_string(count_));
  }
  Page& page = LoadPage(i / per_page_);
  page.dirty |= dirty;
  return &page.bytes[size_t{i % per_page_} * array_.width()];
}

uint32_t PagedArray::Append() {
  const uint32_t i = count_++;
  Page& page = LoadPage(i / per_page_);
  page.dirty = true;
  std::fill_n(&page.bytes[size_t{i % per_page_} * array_.width()], array_.width(), 0);
  return i;
}

void PagedArray::Flush() {
  if (count_ != stored_count_) array_.Resize(count_);
  stored_count_ = count_;
  for (uint32_t p = 0; p < pages_.size(); ++p) {
    Page* page = pages_[p].get();
    if (!page || !page->dirty) continue;
    const uint32_t first = p * per_page_;
    if (first < count_) array_.Write(first, std::min(per_page_, count_ - first), page->bytes.data());
    page->dirty = false;
  }
}

}  // namespace poi
