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
  void U16(uint16_t v) { Store<2>(platform::StoreU16, v); }
  void U32(uint32_t v) { Store<4>(platform::StoreU32, v); }
  void U64(uint64_t v) { Store<8>(platform::StoreU64, v); }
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
  // Through a local copy: growing the vector and storing into it makes GCC 12
  // report a false out-of-bounds memset.
  template <size_t kSize, typename StoreFn, typename Value>
  void Store(StoreFn store, Value v) {
    uint8_t piece[kSize];
    store(piece, v);
    Bytes(piece, kSize);
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace formats
