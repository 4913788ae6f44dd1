/*
 * Builds a surface over its bitmap, with stride in pixels, cached size, and a clip covering
 * everything.
 */
#include "graphics/surface.h"

#include <utility>

namespace fw {

CSurface::CSurface(CRef<CSystemBitmap> bitmap)
    : bitmap_(std::move(bitmap)),
      pixels_(bitmap_->Pixels()),
      stride_(bitmap_->RowBytes() / 2),
      width_(bitmap_->Width()),
      height_(bitmap_->Height()),
      clip_(Bounds()) {}

}  // namespace fw
