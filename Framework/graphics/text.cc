// Bitmap fonts: measuring and drawing one line of text.
//
// Glyph bits go through the set-pixel rule one by one; the clip test is done
// once per glyph and row so that only glyphs crossing the clip edge test
// every pixel. Zero words are skipped whole.
#include <algorithm>
#include <bit>
#include <cassert>

#include "graphics/font.h"

namespace fw {

CBitmapFont::CBitmapFont(const CBankItem* item)
    : item_(item),
      glyphs_(reinterpret_cast<const uint16_t*>(item->Content())),
      cell_width_(static_cast<int32_t>(item->width)),
      height_(static_cast<int32_t>(item->height)),
      words_per_row_(FontWordsPerRow(cell_width_)),
      glyph_words_(height_ * words_per_row_ + 1) {
  assert(item->kind == kBitmapFont && "text needs a bitmap font");
}

CTextSize MeasureText(const CBitmapFont& font, std::string_view text) {
  int32_t width = 0;
  if (font.CellWidth() != 0) {
    for (char c : text) width += font.Advance(static_cast<uint8_t>(c));
  }
  return {width, font.Height()};
}

namespace {

// Draws the glyph of `code` with its top-left pixel at surface (x, y).
void DrawGlyph(CSurface* surface, const CBitmapFont& font, uint8_t code, int64_t x, int64_t y,
               int32_t advance, Colour colour) {
  const CRect& clip = surface->Clip();
  const int64_t first_row = std::max<int64_t>(0, clip.top - y);
  const int64_t last_row = std::min<int64_t>(font.Height() - 1, clip.bottom - y);
  const int64_t first_column = std::max<int64_t>(0, clip.left - x);
  const int64_t last_column = std::min<int64_t>(advance - 1, clip.right - x);
  if (first_row > last_row || first_column > last_column) return;
  for (int64_t row = first_row; row <= last_row; ++row) {
    const uint16_t* words = font.Row(code, static_cast<int32_t>(row));
    uint16_t* pixels = surface->Row(static_cast<int32_t>(y + row));
    for (int32_t start = 0, w = 0; start < advance; start += 16, ++w) {
      // Whole words while more than 16 bits remain, then the top bits of the last.
      const int32_t bits = std::min(16, advance - start);
      uint32_t word = words[w] & (0xFFFFu << (16 - bits)) & 0xFFFF;
      while (word != 0) {
        const int32_t lead = std::countl_zero(static_cast<uint16_t>(word));
        const int64_t column = start + lead;
        if (column >= first_column && column <= last_column) pixels[x + column] = colour;
        word &= ~(0x8000u >> lead);
      }
    }
  }
}

}  // namespace

void DrawText(CCanvas& canvas, const CBitmapFont& font, std::string_view text, int32_t x, int32_t y,
              Colour colour) {
  const int32_t cell = font.CellWidth();
  if (text.empty() || cell == 0) return;
  const int64_t tab = int64_t{8} * cell;
  const int64_t y_on_surface = int64_t{y} + canvas.OriginY();
  int64_t pen = x;
  for (char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code == 9) {
      pen += tab - (pen - x) % tab;
      continue;
    }
    const int32_t advance = font.Advance(code);
    if (advance > 0) {
      DrawGlyph(canvas.Surface(), font, code, pen + canvas.OriginX(), y_on_surface, advance,
                colour);
    }
    pen += advance;
  }
}

}  // namespace fw
