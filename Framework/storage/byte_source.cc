/*
 * Byte sources that read from an in-memory string or from a buffered file stream opened when the
 * source is built.
 */
#include "storage/byte_source.h"

#include <algorithm>
#include <cstring>

namespace fw {

int32_t CMemorySource::Read(void* buffer, int32_t count) {
  // Clamps to the bytes left. With 10 bytes, index 8 and count 5, n is 2. It is never negative.
  const int32_t n = std::max(0, std::min(count, bytes_.Length() - index_));
  std::memcpy(buffer, bytes_.Text() + index_, static_cast<size_t>(n));
  index_ += n;
  return n;
}

CFileSource::CFileSource(const CNarrowString& path) : stream_(MakeRef<CBufferedFileStream>(false)) {
  stream_->Open(path, true, true);
}

}  // namespace fw
