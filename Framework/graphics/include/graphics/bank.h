// Banks: read-only tables of images and fonts built into the program.
//
// All fields are little-endian 32-bit words:
//
//   0          0
//   4          size of the whole bank in bytes
//   8          item count N
//   12         N + 1 item offsets, relative to the data area; the last one
//              is the size of the data area
//   16 + 4N    data area
//
// Items start on 4-byte boundaries. Each begins with a 16-byte header (kind,
// item size in bytes with the header but without the alignment padding, width,
// height) followed by its content:
//
//   kind 1      raw image: width x height 16-bit colours, rows top to bottom
//   kind 0x101  run-length image: runs covering width x height pixels in the
//               same order, a run may go on into the next row. A run is a
//               16-bit word w (two bytes, little-endian, not aligned) and,
//               when bit 0 of w is set, one more byte n. Its colour is
//               (w & 0xFFC0) + ((w & 0x3E) >> 1) - bit 5 is always 0 - and
//               its length n + 2 pixels when bit 0 is set, else 1.
//   kind 2      bitmap font (graphics/font.h); width is the cell width
//
// Drawing code trusts the built-in banks. A bank from anywhere else must pass
// CBank::Check first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/status.h"

namespace fw {

static_assert(std::endian::native == std::endian::little, "banks are read in place");

inline constexpr uint32_t kRawImage = 1;
inline constexpr uint32_t kRunLengthImage = 0x101;
inline constexpr uint32_t kBitmapFont = 2;

inline constexpr size_t kBankHeaderBytes = 12;
inline constexpr size_t kBankItemHeaderBytes = 16;
// The longest run one run word can describe: n = 255.
inline constexpr int kLongestRun = 257;

// The header every bank item starts with; the content follows it.
struct CBankItem {
  uint32_t kind;
  uint32_t size;
  uint32_t width;
  uint32_t height;

  const uint8_t* Content() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(CBankItem) == kBankItemHeaderBytes);

// The colour of a run word: bit 5 is never set.
constexpr uint16_t RunColour(uint16_t word) {
  return static_cast<uint16_t>((word & 0xFFC0) + ((word & 0x3E) >> 1));
}

// A view of a bank in memory; the bytes must stay valid and 4-byte aligned.
class CBank {
 public:
  CBank() = default;
  // `bytes` must hold a well-formed bank (a built-in one, or one that passed
  // Check).
  explicit CBank(const uint8_t* bytes) : bytes_(bytes) {}

  // Ok iff `size` bytes at `bytes` (4-byte aligned) hold a well-formed bank:
  // the header and offsets agree with the size, every item lies inside the
  // data area, raw images hold their pixels, run-length images reach
  // width x height pixels inside their item, fonts hold their 256 glyphs with
  // advances no larger than the cell width, and no size exceeds 32767.
  // Otherwise kCorrupt describing the first fault, with its offset.
  static platform::Status Check(const uint8_t* bytes, size_t size);

  bool IsNull() const { return bytes_ == nullptr; }
  uint32_t Size() const { return Word(4); }
  int32_t Count() const { return static_cast<int32_t>(Word(8)); }
  // Item `index`, 0 <= index < Count() (not checked beyond an assert).
  const CBankItem* Item(int32_t index) const;
  const uint8_t* Bytes() const { return bytes_; }

 private:
  uint32_t Word(size_t offset) const { return *reinterpret_cast<const uint32_t*>(bytes_ + offset); }

  const uint8_t* bytes_ = nullptr;
};

}  // namespace fw
