// Raised and sunken edge bands.
#include "graphics/canvas.h"

namespace fw {

void CCanvas::EdgeBand(CRect r, Colour top_left, Colour bottom_right, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The bottom_right edges are drawn after the top_left ones, so they take the top-right and
    // bottom-left corners.
    Line(r.left, r.bottom, r.left, r.top, top_left);
    Line(r.left, r.top, r.right, r.top, top_left);
    Line(r.right, r.top, r.right, r.bottom, bottom_right);
    Line(r.right, r.bottom, r.left, r.bottom, bottom_right);
    // Each ring moves every edge one pixel inward, but an edge stops once it meets its opposite,
    // so extra rings on a thin rectangle redraw its last row or column.
    if (r.left < r.right) ++r.left;
    if (r.top < r.bottom) ++r.top;
    if (r.left < r.right) --r.right;
    if (r.top < r.bottom) --r.bottom;
  }
}

void CCanvas::Band(const CRect& r, bool sunken, bool dark, const CBandGreys& greys, int32_t count) {
  const Colour light = dark ? greys.light_gray : greys.white;
  const Colour shade = dark ? greys.black : greys.dark_gray;
  EdgeBand(r, sunken ? shade : light, sunken ? light : shade, count);
}

}  // namespace fw
