/*
 * Implements a stream over a host file that tracks its own position: every read and write goes to
 * the file at that position, so Seek only moves a number.
 */
#include "host_stream.h"

namespace poi {

fw::CRef<CHostFileStream> CHostFileStream::OpenForReading(const std::string& path) {
  fw::CRef<CHostFileStream> stream(new CHostFileStream());
  if (!stream->file_.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting).ok())
    return nullptr;
  return stream;
}

fw::CRef<CHostFileStream> CHostFileStream::Create(const std::string& path) {
  fw::CRef<CHostFileStream> stream(new CHostFileStream());
  if (!stream->file_.Open(path, platform::Access::kReadWrite, platform::Disposition::kCreateAlways)
           .ok())
    return nullptr;
  return stream;
}

// A non-positive count returns 0 without touching the file; the position advances by what was
// read.
int32_t CHostFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t n = file_.ReadAt(buffer, static_cast<size_t>(count), position_);
  if (n < 0) return -1;
  position_ += n;
  return static_cast<int32_t>(n);
}

int64_t CHostFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return position_;
  const int64_t n = file_.WriteAt(buffer, static_cast<size_t>(count), position_);
  // A short write leaves the position unchanged, which lets a caller detect it by comparing the
  // result with position plus count.
  if (n == count) position_ += n;
  return position_;
}

}  // namespace poi
