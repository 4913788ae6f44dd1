// Writes banks of images and bitmap fonts (the layout is described in
// graphics/bank.h and graphics/font.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw::banks {

// The run-length content of `pixels` (rows top to bottom, no padding). Bit 5
// of every colour is dropped, since runs cannot hold it; runs are as long as
// the colour lasts, split at 257 pixels, and may go on into the next row.
std::vector<uint8_t> EncodeRuns(const std::vector<uint16_t>& pixels);

// One glyph of a font: its advance and its pixels, `height` rows of
// `cell_width` booleans (row-major); pixels at or beyond the advance are
// dropped.
struct CGlyph {
  int advance = 0;
  std::vector<bool> pixels;
};

class CBankWriter {
 public:
  // Items are numbered in the order they are added.
  void AddRawImage(int width, int height, const std::vector<uint16_t>& pixels);
  void AddRunLengthImage(int width, int height, const std::vector<uint16_t>& pixels);
  // Exactly 256 glyphs, one per byte value; every advance <= cell_width.
  void AddFont(int cell_width, int height, const std::vector<CGlyph>& glyphs);
  // Any kind, with `content` as given (for tests of malformed items).
  void AddItem(uint32_t kind, uint32_t width, uint32_t height, const std::vector<uint8_t>& content);

  int Count() const { return static_cast<int>(items_.size()); }
  // The bank bytes.
  std::vector<uint8_t> Finish() const;

 private:
  std::vector<std::vector<uint8_t>> items_;
};

// Writes `bytes` to `path` (replacing it); false with `why` on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);

}  // namespace fw::banks
