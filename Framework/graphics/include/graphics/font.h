// Bitmap fonts and one-line text.
//
// A font is a bank item of kind 2 whose width field is the cell width C and
// whose height field is the height H. Its content is 256 glyphs, one per byte
// value of the installer character set, each H * R + 1 16-bit words long,
// R = ((C - 1) >> 4) + 1 words per row (C = 0: no rows):
//
//   word 0       the advance A in pixels (at most C; the widest glyph has C)
//   H rows of R words, top row first; bits run from the most significant bit
//   of the first word (leftmost pixel) on; only the first A bits are drawn.
//
// Texts are narrow strings: every byte picks its glyph directly. The tab byte
// (9) is measured with its own glyph's advance but drawn as a jump to the next
// tab stop (every 8 cell widths from the start of the text), so texts with
// tabs draw wider or narrower than they measure.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/bank.h"
#include "graphics/canvas.h"

namespace fw {

// The words of a font item with C cells per row.
constexpr int32_t FontWordsPerRow(int32_t cell_width) {
  return cell_width == 0 ? 0 : ((cell_width - 1) >> 4) + 1;
}
constexpr size_t FontItemBytes(int32_t cell_width, int32_t height) {
  return kBankItemHeaderBytes + 256 * (size_t(height) * FontWordsPerRow(cell_width) + 1) * 2;
}

// A view of a font item; the item must stay valid.
class CBitmapFont {
 public:
  CBitmapFont() = default;
  // `item` must be a bitmap font (kind 2) of a trusted or checked bank.
  explicit CBitmapFont(const CBankItem* item);

  bool IsNull() const { return item_ == nullptr; }
  int32_t CellWidth() const { return cell_width_; }
  int32_t Height() const { return height_; }
  int32_t WordsPerRow() const { return words_per_row_; }
  int32_t Advance(uint8_t code) const { return *Glyph(code); }
  // Row `row` (0 <= row < Height()) of the glyph of `code`: WordsPerRow() words.
  const uint16_t* Row(uint8_t code, int32_t row) const {
    return Glyph(code) + 1 + row * words_per_row_;
  }

 private:
  const uint16_t* Glyph(uint8_t code) const { return glyphs_ + code * glyph_words_; }

  const CBankItem* item_ = nullptr;
  const uint16_t* glyphs_ = nullptr;
  int32_t cell_width_ = 0;
  int32_t height_ = 0;
  int32_t words_per_row_ = 0;
  int32_t glyph_words_ = 0;
};

struct CTextSize {
  int32_t width;
  int32_t height;
  friend bool operator==(const CTextSize&, const CTextSize&) = default;
};

// Width = the sum of the advances of all bytes (the tab's own advance
// included); height = the font height. An empty text, or a font of cell
// width 0, is 0 wide.
CTextSize MeasureText(const CBitmapFont& font, std::string_view text);

// Draws `text` with its top-left corner at canvas (x, y) in `colour`, pixel by
// pixel with the set-pixel rule (origin and clip respected).
void DrawText(CCanvas& canvas, const CBitmapFont& font, std::string_view text, int32_t x, int32_t y,
              Colour colour);

}  // namespace fw
