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
#include "platform/byte_order.h"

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
  Colour key;
  const CColourMap* map;
};

// The colour `mode` writes for `colour`, or -1 to leave the pixels out.
template <Mode mode>
int32_t Output(const Target& t, Colour colour) {
  if constexpr (mode == Mode::kKeyed) return colour == t.key ? -1 : colour;
  if constexpr (mode == Mode::kMapped) return (*t.map)(colour);
  return colour;
}

template <Mode mode>
void DrawRaw(const CBankItem* image, const Target& t) {
  const auto* pixels = reinterpret_cast<const uint16_t*>(image->Content());
  const int64_t w = image->width;
  for (int64_t row = t.visible.top; row <= t.visible.bottom; ++row) {
    uint16_t* out = t.surface->Row(static_cast<int32_t>(t.y + row)) + t.x;
    const uint16_t* in = pixels + row * w;
    if constexpr (mode == Mode::kCopy) {
      std::memcpy(out + t.visible.left, in + t.visible.left,
                  static_cast<size_t>(t.visible.right - t.visible.left + 1) * 2);
    } else {
      for (int64_t column = t.visible.left; column <= t.visible.right; ++column) {
        const int32_t c = Output<mode>(t, in[column]);
        if (c >= 0) out[column] = static_cast<uint16_t>(c);
      }
    }
  }
}

template <Mode mode>
void DrawRunLength(const CBankItem* image, const Target& t) {
  const uint8_t* p = image->Content();
  const int64_t w = image->width;
  const bool whole_rows = t.visible.left == 0 && t.visible.right == w - 1;
  int64_t column = 0, row = 0;
  // The surface row of image row `row`, while that row is visible.
  uint16_t* out = nullptr;
  auto enter_row = [&] {
    out = row >= t.visible.top ? t.surface->Row(static_cast<int32_t>(t.y + row)) + t.x : nullptr;
  };
  enter_row();
  for (;;) {
    const uint16_t word = platform::LoadU16(p);
    int64_t length = 1;
    if (word & 1) {
      length = p[2] + 2;
      p += 3;
    } else {
      p += 2;
    }
    const int32_t c = out || length > w - column ? Output<mode>(t, RunColour(word)) : -1;
    while (length > 0) {
      const int64_t part = std::min(length, w - column);
      if (out && c >= 0) {
        const int64_t first = whole_rows ? column : std::max(column, t.visible.left);
        const int64_t last =
            whole_rows ? column + part - 1 : std::min(column + part - 1, t.visible.right);
        if (first == last) {
          out[first] = static_cast<uint16_t>(c);
        } else if (first < last) {
          FillSpan(out + first, static_cast<size_t>(last - first + 1), static_cast<uint16_t>(c));
        }
      }
      length -= part;
      column += part;
      if (column == w) {
        column = 0;
        if (++row > t.visible.bottom) return;
        enter_row();
      }
    }
  }
}

template <Mode mode>
void Draw(const CBankItem* image, const Target& t) {
  if (image->kind < 0x100) {
    DrawRaw<mode>(image, t);
  } else {
    DrawRunLength<mode>(image, t);
  }
}

void DrawItem(CSurface* surface, const CBankItem* image, int64_t x, int64_t y, Mode mode,
              Colour key, const CColourMap* map) {
  if (image->kind >= 0x200 || image->width == 0 || image->height == 0) return;
  const Target t{surface, x,  y, VisiblePart(surface->Clip(), x, y, image->width, image->height),
                 key,     map};
  if (t.visible.IsEmpty()) return;
  switch (mode) {
    case Mode::kCopy:
      return Draw<Mode::kCopy>(image, t);
    case Mode::kKeyed:
      return Draw<Mode::kKeyed>(image, t);
    case Mode::kMapped:
      return Draw<Mode::kMapped>(image, t);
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
