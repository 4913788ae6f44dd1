// Helpers shared by the drawing tests: canvases as plain pixel grids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/canvas.h"

namespace fw::test {

// Every pixel of the surface, row by row (without the row padding).
inline std::vector<uint16_t> Pixels(const CCanvas& canvas) {
  const CSurface* s = canvas.Surface();
  std::vector<uint16_t> out;
  for (int32_t y = 0; y < s->Height(); ++y)
    out.insert(out.end(), s->Row(y), s->Row(y) + s->Width());
  return out;
}

// A canvas whose pixels all differ from each other and from the colours the
// tests draw with (bit 5 set), so stray writes show.
inline CRef<CCanvas> PatternCanvas(int32_t width, int32_t height) {
  CRef<CCanvas> canvas = CCanvas::Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      canvas->Surface()->Row(y)[x] = uint16_t(0x20 | (y * width + x) << 6);
  }
  return canvas;
}

// The pixels that differ between two grids of one size, as "x,y" lists, for
// readable failures.
inline std::string Differences(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
                               int32_t width) {
  std::string out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) out += " " + std::to_string(i % width) + "," + std::to_string(i / width);
  }
  return out;
}

}  // namespace fw::test
