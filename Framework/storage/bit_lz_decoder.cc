#include <cstring>

#include "storage/bit_lz.h"

namespace fw {
namespace {

// Codes may not describe offsets or lengths beyond 32 bits; anything this
// large is damage, never a block we could have written.
constexpr uint32_t kCodeLimit = 1u << 24;

// More than one code can take from the input: under kCodeLimit an offset
// code has at most 13 rounds of 3 bits and a length at most 23 of 2, which
// with the flags makes 89 bits (12 new bit bytes) and one offset byte.
constexpr size_t kMostBytesPerCode = 16;

// The decoder state kept in registers. A checked reader tests the input end
// at every fetch, so a block that asks for more than it holds fails instead
// of reading on; an unchecked one is used only while the input holds more
// than one code can take.
template <bool kChecked>
struct Reader {
  const uint8_t* in;
  size_t size;
  size_t pos;
  uint32_t bits;

  // -1 once the input is exhausted.
  int Bit() {
    if ((bits & 0x7F) == 0) {
      if (kChecked && pos >= size) return -1;
      bits = uint32_t{in[pos++]} * 2 + 1;
    } else {
      bits *= 2;
    }
    return (bits >> 8) & 1;
  }
  int Byte() { return !kChecked || pos < size ? in[pos++] : -1; }
};

// Decodes one code at `*out`; false for damage.
template <bool kChecked>
inline bool DecodeCode(Reader<kChecked>& r, uint8_t* output, size_t output_size, size_t* out,
                       uint32_t* last_offset) {
  int b = r.Bit();
  if (b < 0) return false;
  if (b == 1) {
    int literal = r.Byte();
    if (literal < 0) return false;
    output[(*out)++] = static_cast<uint8_t>(literal);
    return true;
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
  if (code == bit_lz::kRepeatCode) {
    offset = *last_offset;
    length_flag = r.Bit();
  } else {
    int x = r.Byte();
    if (x < 0) return false;
    offset = ((code - 3) << bit_lz::kLowOffsetBits) + (static_cast<uint32_t>(x) >> 1) + 1;
    length_flag = x & 1;
    *last_offset = offset;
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

  const size_t count = size_t{length} + 1 + (offset > bit_lz::kFarOffset ? 1 : 0);
  if (count < 2 || count > output_size - *out || offset > *out) return false;
  uint8_t* dst = output + *out;
  const uint8_t* src = dst - offset;
  if (offset >= 16 && count + 16 <= output_size - *out) {
    // Sixteen bytes at a time, each chunk read before it is written (the
    // source lies at least 16 back), so overlapping copies still repeat the
    // pattern; the last chunk may write into output not yet decoded.
    for (size_t i = 0; i < count; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (offset >= count) {
    std::memcpy(dst, src, count);
  } else {
    // Overlapping: bytes this copy has just written are copied again,
    // which repeats the last `offset` bytes.
    for (size_t i = 0; i < count; ++i) dst[i] = src[i];
  }
  *out += count;
  return true;
}

}  // namespace

bool BitLzDecode(const uint8_t* input, size_t input_size, uint8_t* output, size_t output_size) {
  BitLzState state;
  return BitLzDecodeSome(input, input_size, output, output_size, output_size, &state) ==
         BitLzProgress::kDone;
}

BitLzProgress BitLzDecodeSome(const uint8_t* input, size_t input_size, uint8_t* output,
                              size_t output_size, size_t want, BitLzState* state) {
  size_t out = state->out;
  uint32_t last_offset = state->last_offset;
  const size_t stop = want < output_size ? want : output_size;
  if (state->in > input_size || out > output_size) return BitLzProgress::kFailed;
  Reader<false> fast{input, input_size, state->in, state->bits};
  while (out < stop && input_size - fast.pos > kMostBytesPerCode) {
    if (!DecodeCode(fast, output, output_size, &out, &last_offset)) return BitLzProgress::kFailed;
  }
  Reader<true> r{input, input_size, fast.pos, fast.bits};
  while (out < stop) {
    if (!DecodeCode(r, output, output_size, &out, &last_offset)) return BitLzProgress::kFailed;
  }
  if (out < output_size) {
    *state = {r.pos, out, r.bits, last_offset};
    return BitLzProgress::kMore;
  }
  return r.pos == input_size ? BitLzProgress::kDone : BitLzProgress::kFailed;
}

}  // namespace fw
