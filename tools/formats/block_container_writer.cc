/*
 * Builds a block container in memory. The content is cut into block_size pieces, and each piece is
 * kept in whichever allowed encoding comes out strictly shorter than the piece itself, or raw
 * otherwise. The header, a bitmap marking the bit-LZ blocks, a table of stored lengths and the
 * concatenated block bytes are then written in that order. ParseBlockCodec turns a command-line
 * word into the codec choice. The optional stats object is only ever added to, so one object can
 * total several calls.
 */
#include "formats/block_container_writer.h"

#include <zlib.h>

#include <cassert>
#include <cstring>

#include "formats/byte_writer.h"
#include "storage/block_container_format.h"

namespace formats {

using namespace fw::block_container;

namespace {

std::vector<uint8_t> Zlib(const uint8_t* data, size_t size) {
  // compressBound gives the worst-case output size, so compress2 has room for any input; bound
  // then receives the real length and the vector is cut to it.
  uLongf bound = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(bound);
  int rc = compress2(out.data(), &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION);
  assert(rc == Z_OK && "zlib compression failed");
  (void)rc;
  out.resize(bound);
  return out;
}

}  // namespace

bool ParseBlockCodec(const char* text, BlockCodec* codec) {
  if (std::strcmp(text, "zlib") == 0) {
    *codec = BlockCodec::kZlib;
  } else if (std::strcmp(text, "bitlz") == 0) {
    *codec = BlockCodec::kBitLz;
  } else if (std::strcmp(text, "mixed") == 0) {
    *codec = BlockCodec::kMixed;
  } else {
    return false;
  }
  return true;
}

std::vector<uint8_t> WriteBlockContainer(const uint8_t* content, size_t size,
                                         const BlockContainerOptions& options,
                                         BlockContainerStats* stats) {
  const uint32_t b = options.block_size;
  assert(b >= kMinBlockSize && b <= kMaxStoredLength && (b & (b - 1)) == 0 &&
         "block size out of range");
  assert(options.extra_header <= kMaxExtraLength && "extra header too long");
  const uint64_t n = BlockCount(size, b);

  std::vector<uint32_t> bitmap(BitmapWords(n), 0);
  std::vector<uint16_t> lengths(n);
  std::vector<uint8_t> blocks;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* block = content + i * b;
    // Only the last block can be shorter than b; its length comes from LastBlockLength.
    uint32_t length = i + 1 == n ? LastBlockLength(size, b) : b;
    std::vector<uint8_t> best;
    bool bit_lz = false;
    if (options.codec != BlockCodec::kBitLz) best = Zlib(block, length);
    if (options.codec != BlockCodec::kZlib) {
      BitLzStats codes;
      std::vector<uint8_t> packed = BitLzEncode(block, length, &codes);
      // In mixed mode zlib goes first and bit LZ replaces it only when strictly shorter, so ties
      // keep zlib; in bitlz mode best is still empty here, so bit LZ is always taken.
      if (best.empty() || packed.size() < best.size()) {
        best = std::move(packed);
        bit_lz = true;
        // Code counts are added only when the bit-LZ form will really be stored, that is when it
        // also beats the raw length.
        if (stats && best.size() < length) {
          stats->codes.literals += codes.literals;
          stats->codes.new_offsets += codes.new_offsets;
          stats->codes.far_offsets += codes.far_offsets;
          stats->codes.repeat_offsets += codes.repeat_offsets;
          stats->codes.short_lengths += codes.short_lengths;
          stats->codes.long_lengths += codes.long_lengths;
        }
      }
    }
    // A stored length equal to the block length means raw, so a compressed
    // form must be strictly shorter to be kept.
    if (best.size() >= length) {
      best.assign(block, block + length);
      bit_lz = false;
      if (stats) ++stats->raw_blocks;
    } else if (stats) {
      ++(bit_lz ? stats->bit_lz_blocks : stats->zlib_blocks);
    }
    // Block i's flag lives in word i/32 at bit i%32; block 37 sets bit 5 of word 1.
    if (bit_lz) bitmap[i / 32] |= 1u << (i % 32);
    // Lengths are stored minus one so that even a 65 536-byte block fits in 16 bits; a raw
    // 4096-byte block stores 4095.
    lengths[i] = static_cast<uint16_t>(best.size() - 1);
    blocks.insert(blocks.end(), best.begin(), best.end());
  }

  ByteWriter out;
  // kVersion sits beside the extra header length, which is shifted up by 8 bits; the Zeros call
  // below then writes that many bytes.
  out.U32(kVersion | options.extra_header << 8);
  out.U32(b);
  out.U64(0);
  out.U64(size);
  out.U64(0);
  out.Zeros(options.extra_header);
  for (uint32_t word : bitmap) out.U32(word);
  for (uint16_t entry : lengths) out.U16(entry);
  out.Bytes(blocks.data(), blocks.size());
  return out.Take();
}

}  // namespace formats
