// The bit LZ decoder spelled out one bit at a time, with no shortcuts: the
// reference that tests and the fuzz target hold the fast decoder
// (storage/bit_lz.h) to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

// The same contract as fw::BitLzDecode: true iff the output is full exactly
// when the whole input is consumed; never reads or writes outside the
// buffers.
bool BitLzReferenceDecode(const uint8_t* input, size_t input_size, uint8_t* output,
                          size_t output_size);

}  // namespace formats
