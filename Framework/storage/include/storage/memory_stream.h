// A stream over bytes held in memory: the content of a file that was read
// whole, or a file being built. Used by tests and fuzz targets in place of a
// file stream, and by writers that assemble a file before saving it.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/stream.h"

namespace fw {

class CMemoryStream final : public CStream {
 public:
  CMemoryStream() = default;
  // Copies `size` bytes.
  CMemoryStream(const void* data, size_t size);

  int64_t Position() override { return position_; }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  // A position outside 0..size is refused and leaves the position alone.
  void Seek(int64_t position) override;
  void SetSize(int64_t size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Write(const void* buffer, int32_t count) override;
  void Close() override {}

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Operations done so far, for tests that count what a reader touches.
  int64_t ReadCalls() const { return read_calls_; }
  int64_t SeekCalls() const { return seek_calls_; }

 private:
  ~CMemoryStream() override = default;
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
  int64_t read_calls_ = 0;
  int64_t seek_calls_ = 0;
};

}  // namespace fw
