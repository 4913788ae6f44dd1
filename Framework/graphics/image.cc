// Raw and run-length images, with and without a colour map.
//
// Run-length images are decoded in pixel order. Rows above the clip rectangle
// are decoded without writing, decoding stops after the last visible row, and
// each run is cut to the visible columns and written as one span. A colour map
// sees one call per run segment: maps are pure functions of the colour, so
// this writes the same pixels as one call per pixel.
#include <algorithm>
#include <cstring>

#include "fill_span.h"
#include "graphics/canvas.h"

namespace fw {
namespace {

// The part of a w x h image at surface (x, y) that lies inside `clip`, in
// image coordinates; empty when nothing shows.
struct Visible {
  int64_t left, top, right, bottom;
  bool IsEmpty() const { return right < left || bottom < top; }
};

Visible VisiblePart(const CRect& clip, int64_t x, int64_t y, int64_t w, int64_t h) {
  return {std::max<int64_t>(clip.left - x, 0), std::max<int64_t>(clip.top - y, 0),
          std::min<int64_t>(clip.right - x, w - 1), std::min<int64_t>(clip.bottom - y, h - 1)};
}

enum class Mode { kCopy, kKeyed, kMapped };

struct Target {
  CSurface* surface;
  int64_t x, y;  // surface position of the image's top-left pixel
  Visible visible;
  Mode mode;
  Colour key;
  const CColourMap* map;

  // Writes `count` pixels of `colour` from image (column, row), cut to the
  // visible columns; `row` is visible.
  void Span(int64_t column, int64_t row, int64_t count, Colour colour) const {
    int64_t first = std::max(column, visible.left);
    int64_t last = std::min(column + count - 1, visible.right);
    if (last < first) return;
    if (mode == Mode::kKeyed) {
      if (colour == key) return;
    } else if (mode == Mode::kMapped) {
      int32_t mapped = (*map)(colour);
      if (mapped < 0) return;
      colour = static_cast<Colour>(mapped);
    }
    uint16_t* p = surface->Row(static_cast<int32_t>(y + row)) + (x + first);
    FillSpan(p, static_cast<size_t>(last - first + 1), colour);
  }
};

void DrawRaw(const CBankItem* image, const Target& t) {
  const auto* pixels = reinterpret_cast<const uint16_t*>(image->Content());
  const int64_t w = image->width;
  if (t.mode == Mode::kCopy) {
    const size_t bytes = static_cast<size_t>(t.visible.right - t.visible.left + 1) * 2;
    for (int64_t row = t.visible.top; row <= t.visible.bottom; ++row) {
      std::memcpy(t.surface->Row(static_cast<int32_t>(t.y + row)) + t.x + t.visible.left,
                  pixels + row * w + t.visible.left, bytes);
    }
    return;
  }
  for (int64_t row = t.visible.top; row <= t.visible.bottom; ++row) {
    for (int64_t column = t.visible.left; column <= t.visible.right; ++column) {
      t.Span(column, row, 1, pixels[row * w + column]);
    }
  }
}

void DrawRunLength(const CBankItem* image, const Target& t) {
  const uint8_t* p = image->Content();
  const int64_t w = image->width;
  int64_t column = 0, row = 0;
  while (row <= t.visible.bottom) {
    const uint16_t word = static_cast<uint16_t>(p[0] | p[1] << 8);
    int64_t length = 1;
    if (word & 1) {
      length = p[2] + 2;
      p += 3;
    } else {
      p += 2;
    }
    const Colour colour = RunColour(word);
    while (length > 0) {
      const int64_t part = std::min(length, w - column);
      if (row >= t.visible.top) t.Span(column, row, part, colour);
      length -= part;
      column += part;
      if (column == w) {
        column = 0;
        if (++row > t.visible.bottom) return;
      }
    }
  }
}

void DrawItem(CSurface* surface, const CBankItem* image, int64_t x, int64_t y, Mode mode,
              Colour key, const CColourMap* map) {
  const uint32_t kind = image->kind;
  if (kind >= 0x200 || image->width == 0 || image->height == 0) return;
  const Target t{surface, x, y, VisiblePart(surface->Clip(), x, y, image->width, image->height),
                 mode, key, map};
  if (t.visible.IsEmpty()) return;
  if (kind < 0x100) {
    DrawRaw(image, t);
  } else {
    DrawRunLength(image, t);
  }
}

}  // namespace

void CCanvas::DrawImage(const CBankItem* image, int32_t x, int32_t y, const CColourMap* map) {
  DrawItem(surface_.get(), image, int64_t{x} + origin_x_, int64_t{y} + origin_y_,
           map ? Mode::kMapped : Mode::kCopy, 0, map);
}

void CCanvas::DrawImageKeyed(const CBankItem* image, int32_t x, int32_t y, Colour key) {
  DrawItem(surface_.get(), image, int64_t{x} + origin_x_, int64_t{y} + origin_y_, Mode::kKeyed,
           ImageColour(key), nullptr);
}

}  // namespace fw
