// Encoder for the bit-oriented LZ77 block codec (see storage/bit_lz.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// How often each code was used, for tests and `rdb dump`.
struct BitLzStats {
  size_t literals = 0;
  size_t new_offsets = 0;
  size_t far_offsets = 0;     // new offsets above the far limit (one byte longer)
  size_t repeat_offsets = 0;  // copies that reuse the last offset
  size_t short_lengths = 0;   // lengths coded by the flag and one bit
  size_t long_lengths = 0;    // lengths coded with the gamma form
};

// Writes codes one by one, in the order the decoder reads them. The encoder
// uses it; tests use it to build exact streams, valid or not.
class BitLzWriter {
 public:
  explicit BitLzWriter(BitLzStats* stats = nullptr) : stats_(stats) {}
  void Literal(uint8_t byte);
  // Copies `count` bytes from `offset` bytes back; the last offset is reused
  // through the short repeat code. `count` >= 2, and >= 3 for far offsets;
  // nothing checks that the offset lies inside what was written.
  void Copy(uint32_t offset, uint32_t count);
  std::vector<uint8_t> Finish() { return std::move(out_); }

 private:
  void Bit(uint32_t b);
  void OffsetCode(uint32_t code);
  void Length(uint32_t len);

  BitLzStats* stats_;
  std::vector<uint8_t> out_;
  size_t bit_byte_ = 0;
  int bits_left_ = 0;
  uint32_t last_offset_ = 1;
};

// Encodes `size` bytes. The result may be longer than the input when the
// data does not compress; the caller then stores the block raw.
std::vector<uint8_t> BitLzEncode(const uint8_t* data, size_t size, BitLzStats* stats = nullptr);

}  // namespace formats
