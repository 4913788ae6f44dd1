/*
 * A stream over its own copy of a byte buffer, with a position that Read and Write advance,
 * counting Seek and Read calls.
 */
#include "storage/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace fw {

CMemoryStream::CMemoryStream(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

void CMemoryStream::Seek(int64_t position) {
  ++seek_calls_;
  // A position outside 0 to Size() is ignored, leaving the old one.
  if (position >= 0 && position <= Size()) position_ = position;
}

void CMemoryStream::SetSize(int64_t size) {
  if (size < 0) return;
  bytes_.resize(static_cast<size_t>(size));
  // Shrinking pulls the position back to the new end.
  position_ = std::min(position_, size);
}

int32_t CMemoryStream::Read(void* buffer, int32_t count) {
  ++read_calls_;
  if (count <= 0) return 0;
  int64_t n = std::min<int64_t>(count, Size() - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int64_t CMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return position_;
  size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
  // Writing past the end grows the buffer; the returned new position lets a caller compare it with
  // its old position plus count.
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int64_t>(end);
  return position_;
}

}  // namespace fw
