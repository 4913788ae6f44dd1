/*
 * Implements CFixedArray over an object store. A 20-byte header record from the store's allocator
 * names a stream of the array's own, element i lies at byte i * width in that stream, and Count is
 * the stream length divided by the width. Every ranged Read and Write is checked against Count
 * first, and Insert and Remove resize the stream and shift the tail through a bounded buffer.
 * Delete drops the stream, marks the header dead and frees it, so a later Open on that address
 * raises.
 */
#include "poi/store/fixed_array.h"

#include <algorithm>
#include <cassert>

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {
// Elements moved per step, which caps Move's buffer at 1024 * width bytes.
constexpr uint32_t kMoveChunk = 1024;
}  // namespace

CFixedArray CFixedArray::Create(CObjectStore* store, uint32_t width) {
  assert(width > 0 && "an array needs a width");
  CFixedArray a;
  a.store_ = store;
  // Allocate already wrote the record's own address and size; the whole header is written again
  // below, now with the stream and width.
  a.address_ = store->Allocate(kFixedArrayHeaderSize);
  a.stream_ = store->streams().CreateStream();
  a.width_ = width;
  uint8_t header[kFixedArrayHeaderSize];
  a.address_.Store(header);
  StoreU32(header + 8, kFixedArrayHeaderSize);
  StoreU32(header + 12, a.stream_);
  StoreU32(header + 16, width);
  store->Write(a.address_, sizeof header, header);
  return a;
}

CFixedArray CFixedArray::Open(CObjectStore* store, Address address, uint32_t width) {
  uint8_t header[kFixedArrayHeaderSize];
  store->Read(address, sizeof header, header);
  CFixedArray a;
  a.store_ = store;
  a.address_ = address;
  a.stream_ = LoadU32(header + 12);
  a.width_ = LoadU32(header + 16);
  // A deleted array holds kNullWord as its width, so Open refuses it here; a caller width of 0
  // skips the width comparison.
  if (a.width_ == 0 || a.width_ == kNullWord || (width != 0 && a.width_ != width) ||
      !store->streams().StreamExists(a.stream_)) {
    RaiseDataError(store->streams().path() + ": no array at (" + std::to_string(address.stream) +
                   ", " + std::to_string(address.offset) + ")");
  }
  return a;
}

// A stream length that is not a multiple of width rounds down.
uint32_t CFixedArray::Count() const { return store_->streams().StreamLength(stream_) / width_; }

uint32_t CFixedArray::ByteCount(uint32_t n) const {
  // The product is taken in 64 bits so n * width cannot wrap: 2^30 elements of width 8 make 2^33
  // bytes, which raises instead of wrapping to 0.
  const uint64_t bytes = uint64_t{n} * width_;
  if (bytes > UINT32_MAX) RaiseDataError(store_->streams().path() + ": array range too large");
  return static_cast<uint32_t>(bytes);
}

void CFixedArray::CheckRange(uint32_t first, uint32_t n) const {
  const uint32_t count = Count();
  // Written as n > count - first so that first + n cannot overflow. With count 10, first 8 and n
  // 3, the test is 3 > 2 and raises; first == count with n 0 passes.
  if (first > count || n > count - first) {
    RaiseDataError(store_->streams().path() + ": element " + std::to_string(first) + " + " +
                   std::to_string(n) + " outside an array of " + std::to_string(count));
  }
}

void CFixedArray::Read(uint32_t first, uint32_t n, void* buffer) const {
  CheckRange(first, n);
  store_->streams().Read(stream_, first * width_, n * width_, buffer);
}

void CFixedArray::AddRuns(const std::vector<Run>& runs, std::vector<StreamRange>* ranges) const {
  for (const Run& r : runs) {
    CheckRange(r.first, r.n);
    // Byte offsets and lengths are computed as in Read; r.out receives the run's bytes only when
    // ReadRanges runs.
    ranges->push_back({stream_, r.first * width_, r.n * width_, static_cast<uint8_t*>(r.out)});
  }
}

void CFixedArray::ReadRuns(const std::vector<Run>& runs) const {
  std::vector<StreamRange> ranges;
  ranges.reserve(runs.size());
  AddRuns(runs, &ranges);
  ReadRanges(ranges);
}

void CFixedArray::ReadRanges(const std::vector<StreamRange>& ranges) const {
  store_->streams().ReadRanges(ranges);
}

void CFixedArray::Write(uint32_t first, uint32_t n, const void* buffer) {
  CheckRange(first, n);
  store_->streams().Write(stream_, first * width_, n * width_, buffer);
}

void CFixedArray::Resize(uint32_t count) {
  store_->streams().SetStreamLength(stream_, ByteCount(count));
}

void CFixedArray::Append(uint32_t n, const void* buffer) {
  const uint32_t count = Count();
  // The stream grows first so the write lands inside it at old elements count .. count + n - 1.
  Resize(count + n);
  store_->streams().Write(stream_, count * width_, n * width_, buffer);
}

void CFixedArray::Move(uint32_t from, uint32_t to, uint32_t n) {
  std::vector<uint8_t> chunk(size_t{std::min(n, kMoveChunk)} * width_);
  // When to > from, elements are copied back to front. Moving 2990 elements from 10 to 2510 copies
  // elements 1966..2989 first, so no source element is overwritten before it is read.
  if (to > from) {
    // Upwards: from the end backwards so nothing is overwritten before it moves.
    for (uint32_t left = n; left > 0;) {
      const uint32_t k = std::min(left, kMoveChunk);
      left -= k;
      Read(from + left, k, chunk.data());
      Write(to + left, k, chunk.data());
    }
  } else {
    // Downward moves go front to back for the same reason.
    for (uint32_t done = 0; done < n;) {
      const uint32_t k = std::min(n - done, kMoveChunk);
      Read(from + done, k, chunk.data());
      Write(to + done, k, chunk.data());
      done += k;
    }
  }
}

void CFixedArray::Insert(uint32_t position, uint32_t n) {
  const uint32_t count = Count();
  // position may equal count, which opens the gap at the end, but it may not exceed it.
  CheckRange(position, 0);
  if (n == 0) return;
  Resize(count + n);
  if (position == count) {
    // Resize leaves new bytes undefined, so a gap at the end is zero-filled in chunks; a gap in
    // the middle keeps the old bytes the shift left behind.
    std::vector<uint8_t> zeros(size_t{std::min(n, kMoveChunk)} * width_, 0);
    for (uint32_t done = 0; done < n;) {
      const uint32_t k = std::min(n - done, kMoveChunk);
      Write(count + done, k, zeros.data());
      done += k;
    }
    return;
  }
  Move(position, position + n, count - position);
}

void CFixedArray::Remove(uint32_t position, uint32_t n) {
  const uint32_t count = Count();
  CheckRange(position, n);
  if (n == 0) return;
  // The tail after the removed run slides down before the stream shrinks, so no kept element is
  // cut off.
  Move(position + n, position, count - position - n);
  Resize(count - n);
}

void CFixedArray::Delete() {
  store_->streams().DeleteStream(stream_);
  uint8_t tail[8];
  // The stream and width fields, header bytes 12..19, become kNullWord so that Open refuses this
  // address afterwards.
  StoreU32(tail, kNullWord);
  StoreU32(tail + 4, kNullWord);
  store_->Write({address_.stream, address_.offset + 12}, 8, tail);
  store_->Free(address_);
  // Dropping the store reference makes is_open false.
  store_.reset();
}

uint32_t CFixedArray::GetU32(uint32_t index) const {
  // Valid only for width-4 arrays; the assert checks this only in builds without NDEBUG.
  assert(width_ == 4);
  uint8_t b[4];
  Read(index, 1, b);
  return LoadU32(b);
}

void CFixedArray::SetU32(uint32_t index, uint32_t value) {
  assert(width_ == 4);
  uint8_t b[4];
  StoreU32(b, value);
  Write(index, 1, b);
}

Address CFixedArray::GetAddress(uint32_t index) const {
  assert(width_ == 8);
  uint8_t b[8];
  Read(index, 1, b);
  return Address::Load(b);
}

void CFixedArray::SetAddress(uint32_t index, Address value) {
  assert(width_ == 8);
  uint8_t b[8];
  value.Store(b);
  Write(index, 1, b);
}

}  // namespace poi
