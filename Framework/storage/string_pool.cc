/*
 * Reads a string pool from a segment store: a header points at a descriptor, which locates an
 * array of offsets and an array of one-byte characters. String k runs from offset k to offset k +
 * 1 in the characters, so n offsets hold n - 1 strings. Locate resolves a number and remembers the
 * last one, so repeated calls on the same number read no offsets again. Fetch copies into the
 * caller's string. View points straight into the store when it can and copies otherwise. String
 * goes through View with the pool's own buffer.
 */
#include "storage/string_pool.h"

#include "platform/byte_order.h"
#include "storage/data_error.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

namespace {

// A location is two 32-bit values, the second four bytes after the first.
CLocation LocationAt(const uint8_t* p) { return {platform::LoadU32(p), platform::LoadU32(p + 4)}; }

}  // namespace

bool CArrayView::Load(CSegmentStore* store, const CLocation& at) {
  uint8_t d[kArraySize];
  if (!store->Read(at, kArraySize, d)) return false;
  uint32_t length;
  element_size = platform::LoadU32(d + 16);
  // A zero element size is refused here, before it can divide the segment length below.
  if (element_size == 0 || !store->Segment(platform::LoadU32(d + 12), &start, &length))
    return false;
  // Trailing bytes that make no whole element are dropped: 10 bytes of 4-byte elements give a
  // count of 2.
  count = length / element_size;
  return true;
}

platform::Result<CRef<CStringPool>> CStringPool::Load(CSegmentStore* store,
                                                      const CLocation& header) {
  auto fail = [store](const char* text) { return DataErrorStatus(store->Name(), -1, text); };
  uint8_t h[kPoolHeaderSize];
  if (!store->Read(header, kPoolHeaderSize, h)) return fail("string pool header unreadable");
  // Only pools with a zero in this field are read; any other value is refused.
  if (platform::LoadU32(h + 12) != 0) return fail("string pool with a search tree");
  uint8_t d[kPoolSize];
  if (!store->Read(LocationAt(h + 24), kPoolSize, d))
    return fail("string pool descriptor unreadable");
  CRef<CStringPool> pool(new CStringPool);
  pool->store_ = store;
  if (!pool->offsets_.Load(store, LocationAt(d + 12)) ||
      !pool->chars_.Load(store, LocationAt(d + 20)))
    return fail("string pool arrays unreadable");
  // A nonzero flag selects 2-byte offsets and zero selects 4-byte ones; the offsets array must
  // match that width.
  uint32_t width = platform::LoadU32(d + 28) != 0 ? 2 : 4;
  if (pool->offsets_.element_size != width)
    return fail("string pool offset width does not match its array");
  if (pool->chars_.element_size != 1) return fail("string pool characters are not bytes");
  return pool;
}

void CStringPool::Locate(uint64_t k) {
  if (k == last_number_) return;
  // k + 1 must also be an offset, so with 5 offsets k can be at most 3.
  if (k + 1 >= offsets_.count)
    RaiseDataError(store_->Name(), offsets_.start, "string number beyond its pool");
  // Offsets k and k + 1 side by side.
  const uint32_t width = offsets_.element_size;
  const int64_t at = offsets_.start + static_cast<int64_t>(k * width);
  // Eight bytes hold the pair at the widest width, 2 × 4.
  uint8_t scratch[8];
  const uint8_t* pair = store_->View(at, 2 * width, scratch);
  uint32_t begin = width == 2 ? platform::LoadU16(pair) : platform::LoadU32(pair);
  uint32_t end = width == 2 ? platform::LoadU16(pair + 2) : platform::LoadU32(pair + 4);
  // Characters are counted in bytes, so end may equal chars_.count for the last string.
  if (begin > end || end > chars_.count)
    RaiseDataError(store_->Name(), at, "string offsets outside the characters");
  // The cache is updated only after both checks pass.
  last_number_ = k;
  last_start_ = begin;
  last_length_ = end - begin;
}

uint32_t CStringPool::Fetch(uint64_t k, std::string& buffer) {
  Locate(k);
  buffer.resize(last_length_);
  if (last_length_) store_->ReadAt(chars_.start + last_start_, last_length_, buffer.data());
  return last_length_;
}

std::string_view CStringPool::View(uint64_t k, std::string& buffer) {
  Locate(k);
  // An empty string touches no storage and returns an empty view.
  if (last_length_ == 0) return {};
  // A null span sends the read into the caller's buffer instead. Either way, the view lasts only
  // as long as that memory is left unchanged.
  const uint8_t* p = store_->SpanAt(chars_.start + last_start_, last_length_);
  if (p) return {reinterpret_cast<const char*>(p), last_length_};
  buffer.resize(last_length_);
  store_->ReadAt(chars_.start + last_start_, last_length_, buffer.data());
  return buffer;
}

CNarrowString CStringPool::String(uint64_t k) {
  std::string_view v = View(k, buffer_);
  return CNarrowString(v.data(), static_cast<int>(v.size()));
}

}  // namespace fw
