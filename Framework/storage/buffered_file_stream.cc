#include <algorithm>
#include <cstring>

#include "core/block_memory.h"
#include "storage/file_stream.h"

namespace fw {

CBufferedFileStream::CBufferedFileStream(bool raise_on_error)
    : CFileStream(raise_on_error), buffer_(static_cast<uint8_t*>(MemoryAllocate(kWindowBytes))) {
  std::memset(buffer_, 0, kWindowBytes);
}

CBufferedFileStream::~CBufferedFileStream() {
  CBufferedFileStream::Close();
  MemoryRelease(buffer_);
}

void CBufferedFileStream::Opened() {
  window_ = 0;
  offset_ = 0;
  dirty_ = false;
  logical_size_ = CFileStream::Size();
  LoadWindow(0);
}

void CBufferedFileStream::LoadWindow(int32_t offset) {
  offset_ = offset;
  const int64_t start = WindowStart();
  // Bytes past what the file holds read as zeros, never as an older window.
  int32_t count = 0;
  if (start < logical_size_) {
    count = static_cast<int32_t>(std::min<int64_t>(kWindowBytes, logical_size_ - start));
    CFileStream::Seek(start);
    const int32_t got = CFileStream::Read(buffer_, count);
    count = std::max(got, 0);
    // A failed read leaves the position alone, and its failed flag stands.
    if (got > 0) CFileStream::Seek(start);
  }
  std::memset(buffer_ + count, 0, static_cast<size_t>(kWindowBytes - count));
}

void CBufferedFileStream::WriteWindow(int32_t count) {
  CFileStream::Seek(WindowStart());
  if (!Failed()) CFileStream::Write(buffer_, count);
}

void CBufferedFileStream::GrowLogicalSize() {
  logical_size_ = std::max(logical_size_, WindowStart() + offset_);
}

void CBufferedFileStream::WriteChunk(const uint8_t* data, int32_t count) {
  if (offset_ + count <= kWindowBytes) {
    std::memcpy(buffer_ + offset_, data, static_cast<size_t>(count));
    offset_ += count;
    dirty_ = true;
    GrowLogicalSize();
    return;
  }
  const int32_t first = kWindowBytes - offset_;
  std::memcpy(buffer_ + offset_, data, static_cast<size_t>(first));
  WriteWindow(kWindowBytes);
  dirty_ = false;
  ++window_;
  LoadWindow(0);
  const int32_t rest = count - first;
  std::memcpy(buffer_, data + first, static_cast<size_t>(rest));
  offset_ = rest;
  dirty_ = true;
  GrowLogicalSize();
}

int64_t CBufferedFileStream::Write(const void* buffer, int32_t count) {
  // A write that stays inside the window touches no file, and still tells
  // that it did not fail.
  ClearFailed();
  if (count == 0) return WindowStart() + offset_;
  if (!IsOpen() || count < 0) {
    Fail(platform::FsStatus::kIoError);
    return WindowStart() + offset_;
  }
  const auto* data = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int32_t chunk = std::min(count, kWindowBytes);
    WriteChunk(data, chunk);
    data += chunk;
    count -= chunk;
  }
  return WindowStart() + offset_;
}

void CBufferedFileStream::SetSize(int64_t size) {
  if (size == logical_size_ || size < 0) {
    if (size < 0) CFileStream::SetSize(size);
    return;
  }
  const int64_t start = WindowStart();
  // Growing inside the window: the bytes between the old and the new end are
  // zeros in the file, and must stay zeros when the window is written.
  if (size > logical_size_ && logical_size_ < start + kWindowBytes) {
    const int64_t from = std::max<int64_t>(logical_size_ - start, 0);
    const int64_t to = std::min<int64_t>(size - start, kWindowBytes);
    if (to > from) std::memset(buffer_ + from, 0, static_cast<size_t>(to - from));
  }
  logical_size_ = size;
  CFileStream::SetSize(size);
  if (start > size) {
    dirty_ = false;
    window_ = size / kWindowBytes;
    LoadWindow(static_cast<int32_t>(size % kWindowBytes));
  }
  offset_ = static_cast<int32_t>(std::min<int64_t>(offset_, size - WindowStart()));
}

void CBufferedFileStream::Close() {
  if (dirty_ && IsOpen()) {
    WriteWindow(
        static_cast<int32_t>(std::min<int64_t>(kWindowBytes, logical_size_ - WindowStart())));
  }
  dirty_ = false;
  window_ = 0;
  offset_ = 0;
  CFileStream::Close();
}

}  // namespace fw
