// Little-endian output for the format writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_order.h"

namespace formats {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) { platform::StoreU16(Grow(2), v); }
  void U32(uint32_t v) { platform::StoreU32(Grow(4), v); }
  void U64(uint64_t v) { platform::StoreU64(Grow(8), v); }
  void Bytes(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Overwrites a 32-bit value written earlier at `at`.
  void PatchU32(size_t at, uint32_t v) { platform::StoreU32(bytes_.data() + at, v); }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Buffer() { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  // `count` more bytes at the end; where they start.
  uint8_t* Grow(size_t count) {
    bytes_.resize(bytes_.size() + count);
    return bytes_.data() + bytes_.size() - count;
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace formats
