#include "formats/bit_lz_reference.h"

#include "storage/bit_lz.h"

namespace formats {
namespace {

// Every fetch checks the input end, so a block that asks for more than it
// holds fails instead of reading on.
struct Reader {
  const uint8_t* in;
  size_t size;
  size_t pos = 0;
  uint32_t bits = 0;

  // -1 once the input is exhausted.
  int Bit() {
    if ((bits & 0x7F) == 0) {
      if (pos >= size) return -1;
      bits = uint32_t{in[pos++]} * 2 + 1;
    } else {
      bits *= 2;
    }
    return (bits >> 8) & 1;
  }
  int Byte() { return pos < size ? in[pos++] : -1; }
};

// Codes may not describe offsets or lengths beyond 32 bits; anything this
// large is damage, never a block we could have written.
constexpr uint32_t kCodeLimit = 1u << 24;

}  // namespace

bool BitLzReferenceDecode(const uint8_t* input, size_t input_size, uint8_t* output,
                          size_t output_size) {
  Reader r{input, input_size};
  size_t out = 0;
  uint32_t last_offset = 1;
  while (out < output_size) {
    int b = r.Bit();
    if (b < 0) return false;
    if (b == 1) {
      int literal = r.Byte();
      if (literal < 0) return false;
      output[out++] = static_cast<uint8_t>(literal);
      continue;
    }

    uint32_t code = 1;
    for (;;) {
      int high = r.Bit();
      int stop = r.Bit();
      if (high < 0 || stop < 0) return false;
      code = 2 * code + static_cast<uint32_t>(high);
      if (stop) break;
      int low = r.Bit();
      if (low < 0) return false;
      code = 2 * (code - 1) + static_cast<uint32_t>(low);
      if (code > kCodeLimit) return false;
    }

    uint32_t offset;
    int length_flag;
    if (code == fw::bit_lz::kRepeatCode) {
      offset = last_offset;
      length_flag = r.Bit();
    } else {
      int x = r.Byte();
      if (x < 0) return false;
      offset = ((code - 3) << fw::bit_lz::kLowOffsetBits) + (static_cast<uint32_t>(x) >> 1) + 1;
      length_flag = x & 1;
      last_offset = offset;
    }
    if (length_flag < 0) return false;

    uint32_t length;
    if (length_flag == 1) {
      int bit = r.Bit();
      if (bit < 0) return false;
      length = 1 + static_cast<uint32_t>(bit);
    } else {
      int form = r.Bit();
      int bit = r.Bit();
      if (form < 0 || bit < 0) return false;
      if (form == 1) {
        length = 3 + static_cast<uint32_t>(bit);
      } else {
        length = 2 + static_cast<uint32_t>(bit);
        for (;;) {
          int stop = r.Bit();
          if (stop < 0) return false;
          if (stop) break;
          int digit = r.Bit();
          if (digit < 0) return false;
          length = 2 * length + static_cast<uint32_t>(digit);
          if (length > kCodeLimit) return false;
        }
        length += 3;
      }
    }

    size_t count = size_t{length} + 1 + (offset > fw::bit_lz::kFarOffset ? 1 : 0);
    if (count < 2 || count > output_size - out || offset > out) return false;
    // One byte at a time: an overlapping copy repeats the last `offset` bytes.
    for (size_t i = 0; i < count; ++i) output[out + i] = output[out - offset + i];
    out += count;
  }
  return r.pos == input_size;
}

}  // namespace formats
