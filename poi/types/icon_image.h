// The stored icon image: a byte block (value kind 16) in the value pool.
//
//   u32 format       1 raw, 257 run-length
//   u32 total size   in bytes, this header included
//   u32 width
//   u32 height
//   body             row by row from the top
//
// Raw body: width x height u16 RGB565 pixels. Run-length body: entries of a
// u16 word, low byte first, holding red in bits 15-11, the upper five bits
// of green in bits 10-6, blue in bits 5-1 and a run flag in bit 0; with the
// flag, one more byte gives the run length minus 2 (runs of 2 to 257 equal
// pixels, crossing rows). The run-length form drops the lowest green bit, so
// the writer keeps it only when it is strictly shorter than the raw form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "poi/types/poi_bitmap.h"

namespace poi {

inline constexpr uint32_t kIconRaw = 1;
inline constexpr uint32_t kIconRunLength = 257;
inline constexpr uint32_t kIconHeaderSize = 16;

std::vector<uint8_t> EncodeRawIcon(const CPoiBitmap& bitmap);
std::vector<uint8_t> EncodeRunLengthIcon(const CPoiBitmap& bitmap);
// The run-length form when it is strictly shorter, else the raw form.
std::vector<uint8_t> EncodeIcon(const CPoiBitmap& bitmap);

// A bitmap of the stored width and height holding the decoded image; blank
// for another format, and blank beyond the bytes there are. Null when the
// header is cut short or names a size no bitmap may have.
fw::CRef<CPoiBitmap> DecodeIcon(const uint8_t* bytes, size_t size);

}  // namespace poi
