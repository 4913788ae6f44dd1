// 16-bit colours and rectangles, the two value types every drawing call takes.
//
// A colour is RGB 5-6-5: red in bits 15-11, green in bits 10-5, blue in bits
// 4-0. Run-length images cannot hold bit 5 (the lowest green bit), so colours
// that are compared with image pixels (transparent keys) are kept with that
// bit cleared (ImageColour).
#pragma once

#include <algorithm>
#include <cstdint>

namespace fw {

using Colour = uint16_t;

struct CRgb {
  uint8_t r, g, b;
  friend bool operator==(const CRgb&, const CRgb&) = default;
};

inline constexpr Colour kImageColourMask = 0xFFDF;

// Keeps the top 5, 6 and 5 bits of the components.
constexpr Colour PackColour(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<Colour>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The components with their low bits zero: packing them again gives `c`.
constexpr CRgb UnpackColour(Colour c) {
  return {static_cast<uint8_t>((c >> 8) & 0xF8), static_cast<uint8_t>((c >> 3) & 0xFC),
          static_cast<uint8_t>((c & 0x1F) << 3)};
}

// `c` as a run-length image can hold it.
constexpr Colour ImageColour(Colour c) { return c & kImageColourMask; }

// An inclusive rectangle: a one-pixel rectangle has left == right. A rectangle
// with right < left or bottom < top is empty.
struct CRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;

  constexpr bool IsEmpty() const { return right < left || bottom < top; }
  constexpr bool Contains(int32_t x, int32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
  // Width and height; not meaningful for an empty rectangle.
  constexpr int32_t Width() const { return right - left + 1; }
  constexpr int32_t Height() const { return bottom - top + 1; }

  // (max left, max top, min right, min bottom): empty when they do not meet.
  constexpr CRect Intersect(const CRect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  // (min left, min top, max right, max bottom), whatever either holds.
  constexpr CRect Union(const CRect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  friend bool operator==(const CRect&, const CRect&) = default;
};

}  // namespace fw
