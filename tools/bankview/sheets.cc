/*
 * Builds the canvases that bankview saves as PNG sheets. FontSheet gives each font a block holding
 * a 16 by 16 grid of all 256 codes, with the cell and the advance shaded, followed by three sample
 * lines. ImageSheet places each image under a label, wrapping rows at a fixed width. Enlarge
 * scales either canvas up by repeating pixels. Both sheet builders work in two passes: they first
 * measure every block to fix the canvas size, then draw. The `label` font draws every title and
 * row heading.
 */
#include "sheets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "localisation/installer_charset.h"

namespace fw::bankview {
namespace {

constexpr Colour kPaper = PackColour(255, 255, 255);
constexpr Colour kInk = PackColour(0, 0, 0);
constexpr Colour kAdvance = PackColour(214, 228, 248);
constexpr Colour kCell = PackColour(240, 240, 240);
constexpr Colour kLabel = PackColour(90, 90, 90);
constexpr Colour kImagePaper = PackColour(224, 224, 224);
// The key colour passed to DrawImageKeyed; pixels of this raw 16-bit value are not copied, so the
// grey image paper shows through them.
constexpr Colour kDefaultTransparent = 0x0410;
// kGap separates grid cells, and kMargin pads the sheet edges and the space between blocks and
// images.
constexpr int kGap = 3;
constexpr int kMargin = 8;

// A UTF-8 sample in the installer charset; letters the set lacks become "?".
std::string Narrow(std::u16string_view text) {
  // Each UTF-16 unit becomes one byte of the installer character set; a negative result from
  // UnicodeToInstallerChar means the set has no such letter.
  std::string out;
  for (char16_t u : text) {
    const int code = UnicodeToInstallerChar(u);
    out.push_back(static_cast<char>(code < 0 ? '?' : code));
  }
  return out;
}

const char16_t* const kSamples[] = {
    u"Quick zephyrs blow, vexing daft Jim. 0123456789",
    u"Łódź – Příliš žluťoučký kůň úpěl ďábelské ódy.",
    u"Zażółć gęślą jaźń. Árvíztűrő tükörfúrógép. Ça été!",
};

struct Block {
  int x, y, width, height;
};

// The grid is 16 cells, each followed by kGap, unless a sample line measures wider; the extra 24
// leaves room for the row headings. For example, cell width 11 gives 16 × 14 = 224, plus 24 = 248.
int BlockWidth(const CBitmapFont& f) {
  int width = 16 * (f.CellWidth() + kGap);
  for (const char16_t* sample : kSamples)
    width = std::max(width, MeasureText(f, Narrow(sample)).width);
  return width + 24;
}
int BlockHeight(const CBitmapFont& f, const CBitmapFont& label) {
  // Title plus 4, then 16 grid rows, then 4, then three sample lines of height + 2, then 12 below.
  // For example, height 13 gives label + 4 + 256 + 4 + 45 + 12.
  return label.Height() + 4 + 16 * (f.Height() + kGap) + 4 + 3 * (f.Height() + 2) + 12;
}

void DrawFontBlock(CCanvas& c, const CBitmapFont& f, int number, const CBitmapFont& label, int x,
                   int y) {
  const std::string title = "Font " + std::to_string(number) + ": cell " +
                            std::to_string(f.CellWidth()) + " x " + std::to_string(f.Height());
  DrawText(c, label, title, x, y, kLabel);
  const int top = y + label.Height() + 4;
  const int left = x + 24;
  for (int i = 0; i < 16; ++i) {
    // The heading is the code's high hex digit followed by "_" for any low digit, so row 4 heads
    // codes 0x40 to 0x4F.
    const char hex[] = {"0123456789ABCDEF"[i], 0};
    DrawText(c, label, std::string(hex) + "_", x, top + i * (f.Height() + kGap), kLabel);
  }
  for (int code = 0; code < 256; ++code) {
    const int cx = left + (code % 16) * (f.CellWidth() + kGap);
    const int cy = top + (code / 16) * (f.Height() + kGap);
    // The whole cell is shaded first, then the advance is overdrawn from the left, so the bands
    // show how much of the cell the pen moves. A code with advance 0 shows only the cell.
    c.FillRect(cx, cy, cx + f.CellWidth() - 1, cy + f.Height() - 1, kCell);
    if (f.Advance(static_cast<uint8_t>(code)) > 0) {
      c.FillRect(cx, cy, cx + f.Advance(static_cast<uint8_t>(code)) - 1, cy + f.Height() - 1,
                 kAdvance);
    }
    const char one = static_cast<char>(code);
    // Code 9 (tab) is not drawn as text; its cell shows only its shading.
    if (code != 9) DrawText(c, f, std::string_view(&one, 1), cx, cy, kInk);
  }
  int sy = top + 16 * (f.Height() + kGap) + 4;
  for (const char16_t* sample : kSamples) {
    DrawText(c, f, Narrow(sample), left, sy, kInk);
    sy += f.Height() + 2;
  }
}

}  // namespace

CRef<CCanvas> FontSheet(const CBank& fonts, const CBitmapFont& label) {
  // Two columns: the fonts of 13 rows or less on the left, the larger ones on
  // the right.
  std::vector<Block> blocks;
  int column_x[2] = {kMargin, 0}, column_y[2] = {kMargin, kMargin}, column_w[2] = {0, 0};
  for (int i = 0; i < fonts.Count(); ++i) {
    const CBitmapFont f(fonts.Item(i));
    // Fonts taller than 13 rows go in the right column. Block.x holds the column index here, not a
    // pixel position; it is resolved through column_x when drawing.
    const int col = f.Height() > 13 ? 1 : 0;
    blocks.push_back({col, column_y[col], BlockWidth(f), BlockHeight(f, label)});
    column_y[col] += blocks.back().height;
    column_w[col] = std::max(column_w[col], blocks.back().width);
  }
  // The right column starts after the widest left block, leaving two margins between the columns.
  // With no tall fonts, column_w[1] stays 0.
  column_x[1] = kMargin + column_w[0] + 2 * kMargin;
  const int width = column_x[1] + column_w[1] + kMargin;
  const int height = std::max(column_y[0], column_y[1]) + kMargin;
  CRef<CCanvas> c = CCanvas::Create(width, height);
  c->FillRect(0, 0, width - 1, height - 1, kPaper);
  for (int i = 0; i < fonts.Count(); ++i) {
    DrawFontBlock(*c, CBitmapFont(fonts.Item(i)), i, label, column_x[blocks[i].x], blocks[i].y);
  }
  return c;
}

CRef<CCanvas> ImageSheet(const CBank& images, const CBitmapFont& label) {
  // Rows of images in number order, wrapped at the sheet width.
  const int sheet_width = 1000;
  std::vector<Block> places;
  int x = kMargin, y = kMargin, row_height = 0;
  for (int i = 0; i < images.Count(); ++i) {
    const CBankItem* item = images.Item(i);
    // Each slot is at least 64 wide so its title has room, and its height includes the title row.
    const int w = std::max<int>(item->width, 64), h = int(item->height) + label.Height() + 2;
    // A row wraps only when it already holds an image, so an image wider than the sheet still gets
    // a row of its own instead of looping.
    if (x + w > sheet_width - kMargin && x > kMargin) {
      x = kMargin;
      y += row_height + kMargin;
      row_height = 0;
    }
    places.push_back({x, y, w, h});
    x += w + kMargin;
    row_height = std::max(row_height, h);
  }
  const int height = y + row_height + kMargin;
  CRef<CCanvas> c = CCanvas::Create(sheet_width, height);
  c->FillRect(0, 0, sheet_width - 1, height - 1, kPaper);
  for (int i = 0; i < images.Count(); ++i) {
    const CBankItem* item = images.Item(i);
    const Block& p = places[i];
    const std::string title =
        std::to_string(i) + ": " + std::to_string(item->width) + "x" + std::to_string(item->height);
    DrawText(*c, label, title, p.x, p.y, kLabel);
    const int iy = p.y + label.Height() + 2;
    // The image paper differs from the white sheet, so keyed-out pixels show the image's full
    // extent.
    c->FillRect(p.x, iy, p.x + int(item->width) - 1, iy + int(item->height) - 1, kImagePaper);
    c->DrawImageKeyed(item, p.x, iy, kDefaultTransparent);
  }
  return c;
}

// Nearest-neighbour scaling: each output pixel copies source (x / factor, y / factor), so with
// factor 2, output columns 0 and 1 both come from source column 0. The factor must be at least 1.
CRef<CCanvas> Enlarge(const CCanvas& canvas, int factor) {
  const CSurface* from = canvas.Surface();
  CRef<CCanvas> big = CCanvas::Create(from->Width() * factor, from->Height() * factor);
  for (int y = 0; y < from->Height() * factor; ++y) {
    const uint16_t* src = from->Row(y / factor);
    uint16_t* dst = big->Surface()->Row(y);
    for (int x = 0; x < from->Width() * factor; ++x) dst[x] = src[x / factor];
  }
  return big;
}

}  // namespace fw::bankview
