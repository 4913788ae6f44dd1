// One-shot inflate of a zlib stream (header and checksum included) into a
// buffer, for the block container and the package archive. libdeflate does
// the work; the outcome is what zlib's one-shot decompression reports on the
// same input: success when a complete stream starts at the first byte and
// its output fits (bytes after the stream's end are not read), with the
// produced length for the caller to check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fw {

enum class InflateResult {
  kOk = 0,
  kOutOfMemory = 1,
  kOutputTooSmall = 2,
  kCorrupt = 3,
  kOther = 4,
};

// Inflates `in` into `out` (room for `capacity` bytes); `*produced` is the
// length of the output on success. Thread-safe: each thread uses a
// decompressor of its own, made on first use.
InflateResult InflateZlib(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                          size_t* produced);

}  // namespace fw
