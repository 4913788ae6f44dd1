// Canvas creation, single pixels, outlines and whole-surface copies.
#include "graphics/canvas.h"

#include <cassert>

namespace fw {

CRef<CCanvas> CCanvas::Create(int32_t width, int32_t height) {
  CRef<CSurface> surface(new CSurface(CSystemBitmap::Create(width, height)));
  return CRef<CCanvas>(new CCanvas(std::move(surface)));
}

CCanvas::CCanvas(CRef<CSurface> surface) : surface_(std::move(surface)) {
  assert(surface_ && "a canvas needs a surface");
}

void CCanvas::SetPixel(int32_t x, int32_t y, Colour colour) {
  // The origin is added in 64 bits, so an int32_t coordinate far off the surface cannot overflow.
  // The clip is compared in surface coordinates, with inclusive edges.
  int64_t sx = int64_t{x} + origin_x_, sy = int64_t{y} + origin_y_;
  const CRect& clip = surface_->Clip();
  // Pixels outside the clip are dropped silently, without any error.
  if (sx < clip.left || sx > clip.right || sy < clip.top || sy > clip.bottom) return;
  surface_->Row(static_cast<int32_t>(sy))[sx] = colour;
}

Colour CCanvas::Pixel(int32_t x, int32_t y) const {
  int64_t sx = int64_t{x} + origin_x_, sy = int64_t{y} + origin_y_;
  // Unlike SetPixel, this read ignores the clip and only asserts that the point lies on the
  // surface.
  assert(surface_->Bounds().Contains(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) &&
         "pixel outside the surface");
  return surface_->Row(static_cast<int32_t>(sy))[sx];
}

void CCanvas::Outline(const CRect& r, Colour colour) {
  // Each edge is a one-pixel-thick FillRect with inclusive corners, so the four corners are each
  // drawn twice.
  FillRect(r.left, r.top, r.right, r.top, colour);
  FillRect(r.left, r.top, r.left, r.bottom, colour);
  FillRect(r.right, r.top, r.right, r.bottom, colour);
  FillRect(r.left, r.bottom, r.right, r.bottom, colour);
}

// Copies the whole source surface, from 0, 0, onto the destination at 0, 0, through CopyBlock.
void CCanvas::CopyWhole(const CCanvas& source, CCanvas& destination) {
  CopyBlock(source, 0, 0, source.Surface()->Width(), source.Surface()->Height(), destination, 0, 0);
}

}  // namespace fw
