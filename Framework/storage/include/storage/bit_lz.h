// The bit-oriented LZ77 codec of resource-database blocks.
//
// A block is a stream of bytes in which single flag bits and whole bytes are
// interleaved: bits are taken most significant first from a bit byte that is
// fetched from the input the moment the previous one runs out, and literals
// and offset bytes are fetched from the input in the order they are needed.
// bit_lz_format.md describes the codes. There is no end marker: the output
// size is known to the reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fw {

// Decodes `input_size` bytes into exactly `output_size` bytes. Returns true
// iff the output is full exactly when the whole input is consumed. Never
// reads or writes outside the two buffers, whatever the input holds.
bool BitLzDecode(const uint8_t* input, size_t input_size, uint8_t* output, size_t output_size);

namespace bit_lz {
// A new offset above this takes one byte more in every copy.
inline constexpr uint32_t kFarOffset = 0x500;
// Offsets are coded as a high part (Elias-like gamma of high + 3) and a low
// seven-bit part in the byte that also carries the length flag.
inline constexpr uint32_t kLowOffsetBits = 7;
// The offset code that repeats the last offset.
inline constexpr uint32_t kRepeatCode = 2;
}  // namespace bit_lz

}  // namespace fw
