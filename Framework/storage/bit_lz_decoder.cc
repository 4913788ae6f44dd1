#include <cstring>

#include "storage/bit_lz.h"

namespace fw {
namespace {

// Codes may not describe offsets or lengths beyond 32 bits; anything this
// large is damage, never a block we could have written.
constexpr uint32_t kCodeLimit = 1u << 24;

// The bit byte in use: its bits not yet taken, most significant first,
// followed by a 1 (the end mark) and zeros. Only the mark left: used up.
constexpr uint32_t kUsedUp = 0x80000000u;

inline uint32_t BitByte(uint8_t b) { return uint32_t{b} << 24 | 0x00800000u; }

}  // namespace

// Every fetch checks the input end, so a block that asks for more than it
// holds fails instead of reading on. Literals are taken a run at a time (the
// 1 bits at the front of the bit byte in use: their bytes follow one another
// in the input), and copies go eight bytes at a time wherever the output has
// room for the overshoot.
bool BitLzDecode(const uint8_t* input, size_t input_size, uint8_t* output, size_t output_size) {
  const uint8_t* in = input;
  const uint8_t* const in_end = input + input_size;
  uint8_t* out = output;
  uint8_t* const out_end = output + output_size;
  uint32_t bits = kUsedUp;
  uint32_t last_offset = 1;

// The next bit into `b`, or failure when a new bit byte is due and the
// input has none.
#define BIT_LZ_NEXT(b)                \
  do {                                \
    if (bits == kUsedUp) {            \
      if (in == in_end) return false; \
      bits = BitByte(*in++);          \
    }                                 \
    (b) = bits >> 31;                 \
    bits <<= 1;                       \
  } while (0)

  while (out < out_end) {
    if (bits == kUsedUp) {
      if (in == in_end) return false;
      bits = BitByte(*in++);
    }
    // Leading 1 bits are literals; the end mark may read as one more.
    const uint32_t left = 31 - static_cast<uint32_t>(__builtin_ctz(bits));
    uint32_t run = static_cast<uint32_t>(__builtin_clz(~bits));
    if (run != 0) {
      if (run > left) run = left;
      if (run > static_cast<size_t>(out_end - out)) run = static_cast<uint32_t>(out_end - out);
      if (run > static_cast<size_t>(in_end - in)) return false;
      if (in_end - in >= 8 && out_end - out >= 8) {
        std::memcpy(out, in, 8);
      } else {
        for (uint32_t i = 0; i < run; ++i) out[i] = in[i];
      }
      in += run;
      out += run;
      bits <<= run;
      continue;
    }
    bits <<= 1;  // the 0 that starts a copy

    uint32_t code = 1;
    for (;;) {
      uint32_t high, stop;
      BIT_LZ_NEXT(high);
      BIT_LZ_NEXT(stop);
      code = 2 * code + high;
      if (stop) break;
      uint32_t low;
      BIT_LZ_NEXT(low);
      code = 2 * (code - 1) + low;
      if (code > kCodeLimit) return false;
    }

    uint32_t offset;
    uint32_t length_flag;
    if (code == bit_lz::kRepeatCode) {
      offset = last_offset;
      BIT_LZ_NEXT(length_flag);
    } else {
      if (in == in_end) return false;
      const uint32_t x = *in++;
      offset = ((code - 3) << bit_lz::kLowOffsetBits) + (x >> 1) + 1;
      length_flag = x & 1;
      last_offset = offset;
    }

    uint32_t length;
    if (length_flag) {
      uint32_t bit;
      BIT_LZ_NEXT(bit);
      length = 1 + bit;
    } else {
      uint32_t form, bit;
      BIT_LZ_NEXT(form);
      BIT_LZ_NEXT(bit);
      if (form) {
        length = 3 + bit;
      } else {
        length = 2 + bit;
        for (;;) {
          uint32_t stop, digit;
          BIT_LZ_NEXT(stop);
          if (stop) break;
          BIT_LZ_NEXT(digit);
          length = 2 * length + digit;
          if (length > kCodeLimit) return false;
        }
        length += 3;
      }
    }

    const size_t count = size_t{length} + 1 + (offset > bit_lz::kFarOffset ? 1 : 0);
    const size_t room = static_cast<size_t>(out_end - out);
    if (count > room || offset > static_cast<size_t>(out - output)) return false;
    const uint8_t* from = out - offset;
    if (offset >= 8 && room >= count + 7) {
      // Each eight bytes lie at least eight back, so they are written
      // before they are read, and the overshoot stays inside the output.
      for (size_t i = 0; i < count; i += 8) std::memcpy(out + i, from + i, 8);
    } else {
      // Overlapping: bytes this copy has just written are copied again,
      // which repeats the last `offset` bytes.
      for (size_t i = 0; i < count; ++i) out[i] = from[i];
    }
    out += count;
  }
#undef BIT_LZ_NEXT
  return in == in_end;
}

}  // namespace fw
