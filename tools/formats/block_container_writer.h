// Writes the block container (storage/block_container_format.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bit_lz_encoder.h"

namespace formats {

enum class BlockCodec {
  kZlib,   // every block zlib (or raw when that is not shorter)
  kBitLz,  // every block bit LZ (or raw)
  kMixed,  // per block, whichever is shorter (or raw)
};

struct BlockContainerOptions {
  uint32_t block_size = 4096;  // a power of two, 16 to 65 536
  BlockCodec codec = BlockCodec::kMixed;
  uint32_t extra_header = 0;  // bytes of zeros after the header
};

struct BlockContainerStats {
  uint64_t raw_blocks = 0;
  uint64_t zlib_blocks = 0;
  uint64_t bit_lz_blocks = 0;
  BitLzStats codes;
};

// The whole container for `content`. Asserts on options out of range.
std::vector<uint8_t> WriteBlockContainer(const uint8_t* content, size_t size,
                                         const BlockContainerOptions& options,
                                         BlockContainerStats* stats = nullptr);

// "zlib", "bitlz" or "mixed" -> codec; false for anything else.
bool ParseBlockCodec(const char* text, BlockCodec* codec);

}  // namespace formats
