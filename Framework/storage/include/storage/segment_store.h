// Numbered byte segments of a decompressed content, read through a page
// cache. A segment table at the end of the content gives each segment's
// start and end; the last 8 bytes of the content give the table's position.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/page_cache.h"
#include "storage/stream.h"

namespace fw {

// A place in the content: segment number and offset inside it.
struct CLocation {
  uint32_t segment = 0xFFFFFFFF;
  uint32_t offset = 0xFFFFFFFF;
  bool IsNone() const { return segment == 0xFFFFFFFF && offset == 0xFFFFFFFF; }
  friend bool operator==(const CLocation&, const CLocation&) = default;
};

class CSegmentStore final : public CRefObject {
 public:
  // Reads the table position. Fails with kCorrupt when the content is too
  // short or the table lies outside it. The store owns `content` (closing it
  // on Close) and shares `cache`.
  static platform::Result<CRef<CSegmentStore>> Open(CRef<CStream> content, CRef<CPageCache> cache);

  bool Valid(uint32_t segment) const { return int64_t{segment} <= highest_; }
  int64_t HighestSegment() const { return highest_; }
  // Start and length of a valid segment whose entry is sound (start <= end,
  // inside the content before the table, under 4 GiB); false otherwise.
  bool Segment(uint32_t segment, int64_t* start, uint32_t* length);
  // `length` bytes at `offset` of `segment`; false when the range leaves it.
  bool Read(uint32_t segment, uint32_t offset, uint32_t length, void* buffer);
  bool Read(const CLocation& at, uint32_t length, void* buffer) {
    return Read(at.segment, at.offset, length, buffer);
  }
  // Bytes at a content position a caller has already checked.
  void ReadAt(int64_t position, uint32_t length, void* buffer) {
    cache_->Read(content_.get(), position, length, buffer);
  }

  // In place when the range lies in one page, else null (see CPageCache::Span).
  const uint8_t* SpanAt(int64_t position, uint32_t length) {
    return cache_->Span(content_.get(), position, length);
  }
  // Copies through `scratch` when the range crosses pages.
  const uint8_t* View(int64_t position, uint32_t length, uint8_t* scratch) {
    const uint8_t* p = SpanAt(position, length);
    if (p) return p;
    ReadAt(position, length, scratch);
    return scratch;
  }

  CStream* Content() const { return content_.get(); }
  // The file's name, for data errors.
  const CNarrowString& Name() const { return name_; }
  CPageCache* Cache() const { return cache_.get(); }
  // Closes the content stream and drops its pages from the cache.
  void Close();

 private:
  CSegmentStore() = default;
  ~CSegmentStore() override { Close(); }
  CRef<CStream> content_;
  CRef<CPageCache> cache_;
  CNarrowString name_;
  int64_t table_ = 0;
  int64_t highest_ = -1;
};

}  // namespace fw
