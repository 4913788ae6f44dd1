// A drawing surface: pixel memory seen as rows, and the clip rectangle that
// every drawing primitive respects.
//
// Pixel (x, y) is Pixels()[x + y * Stride()]. The clip rectangle is in
// surface coordinates and always lies inside (0, 0, width - 1, height - 1);
// it may be empty, and then nothing is drawn. A surface never changes size.
// Used on the user-interface thread only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "graphics/colour.h"
#include "graphics/system_bitmap.h"

namespace fw {

class CSurface : public CRefObject {
 public:
  // A surface over `bitmap` (not null), clip covering all of it. Starts with
  // count 0: hold it in a CRef.
  explicit CSurface(CRef<CSystemBitmap> bitmap);

  uint16_t* Pixels() const { return pixels_; }
  // Pixels per row: row bytes / 2, at least the width.
  int32_t Stride() const { return stride_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return 16; }
  CRect Bounds() const { return {0, 0, width_ - 1, height_ - 1}; }
  const CRect& Clip() const { return clip_; }
  // Clip = `rect` intersected with Bounds().
  void SetClip(const CRect& rect) { clip_ = rect.Intersect(Bounds()); }
  CSystemBitmap* Bitmap() const { return bitmap_.get(); }

  uint16_t* Row(int32_t y) const { return pixels_ + static_cast<intptr_t>(y) * stride_; }

 protected:
  ~CSurface() override = default;

 private:
  CRef<CSystemBitmap> bitmap_;
  uint16_t* pixels_;
  int32_t stride_;
  int32_t width_;
  int32_t height_;
  CRect clip_;
};

}  // namespace fw
