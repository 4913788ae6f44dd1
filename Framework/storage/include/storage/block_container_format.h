// Layout of the block container: a content cut into blocks of equal size,
// each stored raw, zlib-compressed or compressed with the bit LZ codec.
// block_container_format.md beside this file describes the bytes.
#pragma once

#include <cstdint>

namespace fw::block_container {

inline constexpr uint32_t kHeaderSize = 32;
// Header fields (byte offsets).
inline constexpr uint32_t kVersionAndExtraOffset =
    0;  // low byte version, upper 24 bits extra length
inline constexpr uint32_t kBlockSizeOffset = 4;
inline constexpr uint32_t kContentSizeOffset = 16;
inline constexpr uint32_t kMaxExtraLength = 0xFFFFFF;
// The version our writer puts there; the reader keeps it without judging it.
inline constexpr uint8_t kVersion = 1;

// Every stored length fits a 16-bit entry as (length - 1).
inline constexpr uint32_t kMaxStoredLength = 65536;
// Block sizes the reader accepts: powers of two in this range.
inline constexpr uint32_t kMinBlockSize = 16;
inline constexpr uint32_t kMaxBlockSize = 1u << 20;

// Block offsets are resolved per group of this many blocks.
inline constexpr uint32_t kBlocksPerGroup = 64;
// Blocks whose offsets are kept at once.
inline constexpr uint32_t kMaxCachedBlocks = 512;
// The header, bitmap and length table are read in chunks of this many entries.
inline constexpr uint32_t kTableChunk = 4096;

inline constexpr uint64_t BlockCount(uint64_t content_size, uint32_t block_size) {
  return content_size / block_size + (content_size % block_size != 0 ? 1 : 0);
}
// One word more than needed when the count is a multiple of 32; kept so.
inline constexpr uint64_t BitmapWords(uint64_t blocks) { return blocks / 32 + 1; }
inline constexpr uint32_t LastBlockLength(uint64_t content_size, uint32_t block_size) {
  uint32_t rest = static_cast<uint32_t>(content_size % block_size);
  return rest == 0 ? block_size : rest;
}

static_assert(BitmapWords(64) == 3);
static_assert(LastBlockLength(4096, 512) == 512);
static_assert(kMaxBlockSize % kBlocksPerGroup == 0);

}  // namespace fw::block_container
