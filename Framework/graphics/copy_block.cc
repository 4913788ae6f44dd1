// Block copies between canvases, or within one.
#include <algorithm>
#include <cstring>

#include "graphics/canvas.h"

namespace fw {
namespace {

// Clips one axis of a copy against both surfaces: a negative start on either
// side moves both starts and shortens the length; then the length is cut to
// what both sides hold.
void ClipAxis(int64_t& from, int64_t& to, int64_t& length, int64_t from_size, int64_t to_size) {
  if (from < 0) {
    length += from;
    to -= from;
    from = 0;
  }
  if (to < 0) {
    length += to;
    from -= to;
    to = 0;
  }
  length = std::min({length, from_size - from, to_size - to});
}

}  // namespace

void CCanvas::CopyBlock(const CCanvas& source, int32_t x, int32_t y, int32_t w, int32_t h,
                        CCanvas& destination, int32_t dx, int32_t dy) {
  const CSurface* from = source.Surface();
  CSurface* to = destination.Surface();
  int64_t fx = int64_t{x} + source.origin_x_, fy = int64_t{y} + source.origin_y_;
  int64_t tx = int64_t{dx} + destination.origin_x_, ty = int64_t{dy} + destination.origin_y_;
  int64_t width = w, height = h;
  ClipAxis(fx, tx, width, from->Width(), to->Width());
  ClipAxis(fy, ty, height, from->Height(), to->Height());
  if (width < 1 || height < 1) return;

  const size_t bytes = static_cast<size_t>(width) * 2;
  const uint16_t* src = from->Row(static_cast<int32_t>(fy)) + fx;
  uint16_t* dst = to->Row(static_cast<int32_t>(ty)) + tx;
  // Within one surface, a destination at or after the source is copied from
  // the last row up, so no row is overwritten before it is read; memmove
  // takes care of the overlap inside a row.
  if (from == to && dst >= src) {
    for (int64_t row = height - 1; row >= 0; --row) {
      std::memmove(dst + row * to->Stride(), src + row * from->Stride(), bytes);
    }
    return;
  }
  for (int64_t row = 0; row < height; ++row) {
    std::memmove(dst + row * to->Stride(), src + row * from->Stride(), bytes);
  }
}

}  // namespace fw
