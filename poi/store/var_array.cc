/*
 * Stores a list of variable-length items as two CFixedArrays. data_ holds the elements of all
 * items back to back. offsets_ holds Count() + 1 positions into data_, and item i spans offsets i
 * to i + 1. A header record keeps both array addresses and a flag for 16-bit offsets. Reads go
 * through Locate, which checks the span against the data and remembers the last item; an optional
 * paged cache serves offsets looked up at random. AppendItem, SetItem and RemoveItem clear that
 * memo and call ForgetOffsets before changing the arrays.
 */
#include "poi/store/var_array.h"

#include <algorithm>

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {
// The largest offset a 16-bit entry holds.
constexpr uint32_t kShortLimit = 65535;
// ShiftOffsets reads and rewrites offsets 1024 at a time.
constexpr uint32_t kShiftChunk = 1024;
// A cache page holds 64 short or 32 long offsets.
constexpr uint32_t kOffsetPageBytes = 128;
}  // namespace

CVarArray CVarArray::Create(CObjectStore* store, uint32_t element_width) {
  CVarArray v;
  v.address_ = store->Allocate(kVarArrayHeaderSize);
  v.offsets_ = CFixedArray::Create(store, 4);
  const uint8_t zero[4] = {};
  // This leading zero offset makes a new list count 0 items and gives the first item its start.
  v.offsets_.Append(1, zero);
  v.data_ = CFixedArray::Create(store, element_width);
  uint8_t header[kVarArrayHeaderSize] = {};
  v.address_.Store(header);
  // Header layout: own address first, size at 8, offsets address at 12, data address at 20. Byte
  // 28 stays zero, which selects 32-bit offsets.
  StoreU32(header + 8, kVarArrayHeaderSize);
  v.offsets_.address().Store(header + 12);
  v.data_.address().Store(header + 20);
  store->Write(v.address_, sizeof header, header);
  return v;
}

CVarArray CVarArray::Open(CObjectStore* store, Address address, uint32_t element_width) {
  uint8_t header[kVarArrayHeaderSize];
  store->Read(address, sizeof header, header);
  CVarArray v;
  v.address_ = address;
  // A nonzero byte 28 selects 2-byte offsets; otherwise they are 4 bytes.
  v.short_offsets_ = header[28] != 0;
  v.offsets_ = CFixedArray::Open(store, Address::Load(header + 12), v.short_offsets_ ? 2 : 4);
  v.data_ = CFixedArray::Open(store, Address::Load(header + 20), element_width);
  // The leading offset must exist, or Count() would wrap to UINT32_MAX.
  if (v.offsets_.Count() == 0) RaiseDataError(store->streams().path() + ": list without offsets");
  return v;
}

uint32_t CVarArray::Count() const { return offsets_.Count() - 1; }

uint32_t CVarArray::Offset(uint32_t index) const {
  uint8_t b[4];
  offsets_.Read(index, 1, b);
  // Reads the array directly and bypasses the offset cache.
  return short_offsets_ ? LoadU16(b) : LoadU32(b);
}

void CVarArray::SetOffset(uint32_t index, uint32_t value) {
  uint8_t b[4];
  if (short_offsets_) {
    StoreU16(b, static_cast<uint16_t>(value));
  } else {
    StoreU32(b, value);
  }
  offsets_.Write(index, 1, b);
}

CPagedArray& CVarArray::OffsetCache() const {
  // An item needs two offsets: a page of one block costs one block to load,
  // where items are looked up at random.
  if (!offset_cache_) {
    // kOnDemand never switches to a whole load, because Demand only does that under
    // kOnDemandThenWhole.
    offset_cache_ =
        std::make_unique<CPagedArray>(offsets_, CPagedArray::Loading::kOnDemand, kOffsetPageBytes);
  }
  return *offset_cache_;
}

uint32_t CVarArray::CachedOffset(uint32_t k) const {
  const uint8_t* b = OffsetCache().Get(k);
  return short_offsets_ ? LoadU16(b) : LoadU32(b);
}

// With the cache, each offset comes from a cached page. Otherwise both offsets come from one
// 2-entry read, 4 or 8 bytes into b.
void CVarArray::ItemOffsets(uint32_t index, uint32_t* start, uint32_t* end) const {
  if (cache_offsets_) {
    *start = CachedOffset(index);
    *end = CachedOffset(index + 1);
    return;
  }
  uint8_t b[8];
  offsets_.Read(index, 2, b);
  *start = short_offsets_ ? LoadU16(b) : LoadU32(b);
  *end = short_offsets_ ? LoadU16(b + 2) : LoadU32(b + 4);
}

CVarArray::Span CVarArray::Locate(uint32_t index) const {
  // Repeating the last index costs no read. The mutators set memo_index_ to kNullWord so an old
  // span is not returned.
  if (index == memo_index_) return memo_;
  if (index >= Count()) RaiseDataError("item " + std::to_string(index) + " outside a list");
  uint32_t start, end;
  ItemOffsets(index, &start, &end);
  // A damaged offset cannot send a read outside the data. For example, offsets 10 then 7 fail the
  // end < start test.
  if (end < start || end > data_.Count()) {
    RaiseDataError("item " + std::to_string(index) + " of a list lies outside its data");
  }
  memo_index_ = index;
  memo_ = {start, end - start};
  return memo_;
}

uint32_t CVarArray::ItemLength(uint32_t index) const { return Locate(index).length; }

std::vector<uint8_t> CVarArray::ReadItem(uint32_t index) const {
  const Span span = Locate(index);
  // The size is elements times width, so 3 elements of width 2 give 6 bytes.
  std::vector<uint8_t> bytes(size_t{span.length} * data_.width());
  data_.Read(span.start, span.length, bytes.data());
  return bytes;
}

// Reuses the caller's buffer instead of returning a new one.
void CVarArray::ReadItem(uint32_t index, std::vector<uint8_t>* bytes) const {
  const Span span = Locate(index);
  bytes->resize(size_t{span.length} * data_.width());
  data_.Read(span.start, span.length, bytes->data());
}

std::string CVarArray::ReadText(uint32_t index) const {
  const Span span = Locate(index);
  std::string text(size_t{span.length} * data_.width(), '\0');
  data_.Read(span.start, span.length, text.data());
  return text;
}

bool CVarArray::ReadItems(const std::vector<uint32_t>& indexes, std::vector<uint8_t>* bytes,
                          std::vector<uint32_t>* ends) const {
  std::vector<StreamRange> ranges;
  // Nothing is read when planning fails.
  if (!PlanItems(indexes, bytes, ends, &ranges)) return false;
  data_.ReadRanges(ranges);
  return true;
}

// Every index is checked before any output is touched, so an out-of-range one returns false at
// once. The items are then laid back to back in bytes, and ends records the running byte end of
// each item. Items of 3 and 0 elements with width 2 give ends {6, 6}. A bad span or a total over
// UINT32_MAX returns false after ends has been partly filled.
bool CVarArray::PlanItems(const std::vector<uint32_t>& indexes, std::vector<uint8_t>* bytes,
                          std::vector<uint32_t>* ends, std::vector<StreamRange>* ranges) const {
  const uint32_t count = Count();
  for (uint32_t index : indexes) {
    if (index >= count) return false;
  }
  // n = 2 loads the pages of both the start and the end offset of each item in one batch.
  if (cache_offsets_) OffsetCache().LoadPagesOf(indexes, 2);
  const uint32_t data_count = data_.Count();
  std::vector<Span> spans;
  spans.reserve(indexes.size());
  ends->clear();
  uint64_t total = 0;
  for (uint32_t index : indexes) {
    uint32_t start, end;
    ItemOffsets(index, &start, &end);
    if (end < start || end > data_count) return false;
    spans.push_back({start, end - start});
    total += uint64_t{end - start} * data_.width();
    // The total is kept in 64 bits, so it cannot wrap before this check.
    if (total > UINT32_MAX) return false;
    ends->push_back(static_cast<uint32_t>(total));
  }
  bytes->resize(total);
  std::vector<CFixedArray::Run> runs;
  runs.reserve(spans.size());
  uint8_t* out = bytes->data();
  for (const Span& span : spans) {
    // An empty item gets no run but still has an end in ends.
    if (span.length > 0) runs.push_back({span.start, span.length, out});
    out += size_t{span.length} * data_.width();
  }
  // bytes is only filled later, when the ranges added here are read.
  data_.AddRuns(runs, ranges);
  return true;
}

bool CVarArray::AppendItem(uint32_t n, const void* data) {
  const uint32_t count = Count();
  const uint32_t total = Offset(count);
  // In a sound list the last offset is the end of the data; a damaged one
  // must not make the data grow to what it claims.
  if (total != data_.Count()) {
    RaiseDataError(data_.store()->streams().path() + ": list offsets end at " +
                   std::to_string(total) + " but its data holds " + std::to_string(data_.Count()));
  }
  const uint32_t limit = short_offsets_ ? kShortLimit : UINT32_MAX;
  // With short offsets, a total of 65000 leaves room for 535 elements, so n = 600 is refused.
  // Short lists also stop at 65536 items.
  if (n > limit - total || (short_offsets_ && count >= 65536)) return false;
  memo_index_ = kNullWord;
  ForgetOffsets();
  uint8_t b[4];
  if (short_offsets_) {
    StoreU16(b, static_cast<uint16_t>(total + n));
  } else {
    StoreU32(b, total + n);
  }
  offsets_.Append(1, b);
  // The data is grown before the write, so the write lands inside it.
  data_.Resize(total + n);
  if (n > 0) data_.Write(total, n, data);
  return true;
}

// Adds delta with unsigned wrap-around, so a shrink is passed as 0u - k and subtracts k. Short
// entries are cut back to 16 bits.
void CVarArray::ShiftOffsets(uint32_t first, uint32_t delta) {
  const uint32_t end = offsets_.Count();
  std::vector<uint8_t> chunk(size_t{kShiftChunk} * offsets_.width());
  for (uint32_t i = first; i < end;) {
    const uint32_t k = std::min(end - i, kShiftChunk);
    offsets_.Read(i, k, chunk.data());
    for (uint32_t j = 0; j < k; ++j) {
      if (short_offsets_) {
        StoreU16(&chunk[j * 2], static_cast<uint16_t>(LoadU16(&chunk[j * 2]) + delta));
      } else {
        StoreU32(&chunk[j * 4], LoadU32(&chunk[j * 4]) + delta);
      }
    }
    offsets_.Write(i, k, chunk.data());
    i += k;
  }
}

void CVarArray::SetItem(uint32_t index, uint32_t n, const void* data) {
  const Span span = Locate(index);
  memo_index_ = kNullWord;
  ForgetOffsets();
  // Elements are inserted or removed at the item's start, then all n elements are overwritten.
  if (n > span.length) {
    data_.Insert(span.start, n - span.length);
  } else if (n < span.length) {
    data_.Remove(span.start, span.length - n);
  }
  if (n > 0) data_.Write(span.start, n, data);
  // Offset index + 1 is this item's end, so it and every later offset move by n - length. Growing
  // an item from 3 to 5 elements adds 2 to each.
  if (n != span.length) ShiftOffsets(index + 1, n - span.length);
}

void CVarArray::RemoveItem(uint32_t index) {
  const Span span = Locate(index);
  memo_index_ = kNullWord;
  ForgetOffsets();
  data_.Remove(span.start, span.length);
  // After the removal, the item's old end offset sits at index. Shifting by minus length brings it
  // back to the item's start: offsets 0, 4, 9 with item 0 removed become 0, 5.
  offsets_.Remove(index, 1);
  ShiftOffsets(index, 0u - span.length);
}

void CVarArray::Delete() {
  CObjectStore* store = data_.store();
  offsets_.Delete();
  data_.Delete();
  store->Free(address_);
}

}  // namespace poi
