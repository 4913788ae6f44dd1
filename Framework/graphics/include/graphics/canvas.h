// The canvas: a surface seen through an origin, and the drawing primitives.
//
// Every primitive takes canvas coordinates, adds the origin, and writes only
// pixels inside the surface's clip rectangle (surface coordinates); drawing
// outside it is silently cut. Primitives write straight into the pixel memory.
// Used on the user-interface thread only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "graphics/bank.h"
#include "graphics/colour.h"
#include "graphics/surface.h"

namespace fw {

// A colour map for image drawing: a result of 0 or more is the colour to
// write, a negative result leaves the pixel out.
struct CColourMap {
  int32_t (*map)(Colour colour, const void* context);
  const void* context;

  int32_t operator()(Colour colour) const { return map(colour, context); }
};

// The skin's system greys that raised and sunken bands are drawn with.
struct CBandGreys {
  Colour white, light_gray, dark_gray, black;
};

class CCanvas : public CRefObject {
 public:
  // A canvas over a new zero-filled surface of `width` x `height` (both not
  // negative), origin (0, 0), clip covering the surface.
  static CRef<CCanvas> Create(int32_t width, int32_t height);
  // A canvas over `surface` (not null), origin (0, 0). Canvases may share a
  // surface; they share its clip rectangle too.
  explicit CCanvas(CRef<CSurface> surface);

  CSurface* Surface() const { return surface_.get(); }
  int32_t OriginX() const { return origin_x_; }
  int32_t OriginY() const { return origin_y_; }
  void SetOrigin(int32_t x, int32_t y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  // Clip = `rect` (surface coordinates) intersected with the surface.
  void SetClip(const CRect& rect) { surface_->SetClip(rect); }
  const CRect& Clip() const { return surface_->Clip(); }

  void SetPixel(int32_t x, int32_t y, Colour colour);
  // The pixel at canvas (x, y), for tests and tools; must lie on the surface.
  Colour Pixel(int32_t x, int32_t y) const;

  // Fills from corner (x0, y0) to corner (x1, y1), both included, in either
  // order. Rows over 12 pixels go out as 32-bit words.
  void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour);
  void FillRect(const CRect& r, Colour colour) {
    FillRect(r.left, r.top, r.right, r.bottom, colour);
  }
  // Top row, left column, right column, bottom row, each a fill.
  void Outline(const CRect& r, Colour colour);

  // A one-pixel line with both end points. The same two points give the same
  // pixels in either order; steps outside the clip rectangle cost nothing.
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour);

  // `count` rings inward from `r`: top and left edges in `top_left`, right
  // and bottom edges in `bottom_right` (which also takes the top-right and
  // bottom-left corners).
  void EdgeBand(CRect r, Colour top_left, Colour bottom_right, int32_t count);
  // An edge band in the system greys: light over dark when raised, dark over
  // light when sunken; `dark` takes LIGHTGRAY and BLACK as light and dark,
  // otherwise WHITE and DARKGRAY.
  void Band(const CRect& r, bool sunken, bool dark, const CBandGreys& greys, int32_t count);

  // Draws image item `image` (a bank item, not null) with its top-left pixel
  // at (x, y). With a map, every pixel goes through it and only non-negative
  // results are written. Items that are not images draw nothing.
  void DrawImage(const CBankItem* image, int32_t x, int32_t y, const CColourMap* map = nullptr);
  // DrawImage leaving out the pixels equal to ImageColour(key).
  void DrawImageKeyed(const CBankItem* image, int32_t x, int32_t y, Colour key);

  // Copies the `w` x `h` block at source canvas (x, y) to destination canvas
  // (dx, dy), clipped against both surfaces' full areas (not their clip
  // rectangles). Within one surface, overlapping blocks copy as if through a
  // temporary buffer.
  static void CopyBlock(const CCanvas& source, int32_t x, int32_t y, int32_t w, int32_t h,
                        CCanvas& destination, int32_t dx, int32_t dy);
  // The source surface's full size, from the source origin to the destination origin.
  static void CopyWhole(const CCanvas& source, CCanvas& destination);

 protected:
  ~CCanvas() override = default;

 private:
  CRef<CSurface> surface_;
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
};

}  // namespace fw
