// One-pixel lines.
//
// The line runs from the end point with the smaller y (then the smaller x)
// along its major axis, one step per pixel, with the error term
// e = -major + 2 * minor * k - 2 * major * m after k steps, where m is how far
// the minor coordinate has moved. That gives the closed form
//
//   m(k) = floor((2 * minor * k + major) / (2 * major)),
//
// non-decreasing in k, so the steps whose pixels can lie inside the clip
// rectangle form one range that is found before the loop: the major axis
// bounds k directly, the minor axis through m(k). Inside that range every
// pixel is inside, and the loop writes without testing.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graphics/canvas.h"

namespace fw {
namespace {

using Wide = __int128;

// Smallest integer >= a / b, for b > 0.
int64_t CeilDiv(Wide a, Wide b) {
  Wide q = a / b;
  if (q * b < a) ++q;
  return static_cast<int64_t>(q);
}

}  // namespace

void CCanvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour) {
  const CRect& clip = surface_->Clip();
  if (clip.IsEmpty()) return;
  int64_t ax = int64_t{x0} + origin_x_, ay = int64_t{y0} + origin_y_;
  int64_t bx = int64_t{x1} + origin_x_, by = int64_t{y1} + origin_y_;
  if (ay > by || (ay == by && ax > bx)) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t dx = std::abs(bx - ax), dy = by - ay;
  const int x_step = bx >= ax ? 1 : -1;
  const bool y_major = dx < dy;
  const int64_t major = y_major ? dy : dx, minor = y_major ? dx : dy;

  // Major and minor coordinates: start, direction and clip bounds.
  const int64_t major_start = y_major ? ay : ax, minor_start = y_major ? ax : ay;
  const int major_dir = y_major ? 1 : x_step, minor_dir = y_major ? x_step : 1;
  const int64_t major_lo = y_major ? clip.top : clip.left,
                major_hi = y_major ? clip.bottom : clip.right;
  const int64_t minor_lo = y_major ? clip.left : clip.top,
                minor_hi = y_major ? clip.right : clip.bottom;

  // Steps k whose major coordinate is inside.
  int64_t k_first = major_dir > 0 ? major_lo - major_start : major_start - major_hi;
  int64_t k_last = major_dir > 0 ? major_hi - major_start : major_start - major_lo;
  k_first = std::max<int64_t>(k_first, 0);
  k_last = std::min(k_last, major);
  if (k_first > k_last) return;

  // Minor offsets m that are inside.
  int64_t m_lo = minor_dir > 0 ? minor_lo - minor_start : minor_start - minor_hi;
  int64_t m_hi = minor_dir > 0 ? minor_hi - minor_start : minor_start - minor_lo;
  m_lo = std::max<int64_t>(m_lo, 0);
  m_hi = std::min(m_hi, minor);
  if (m_lo > m_hi) return;
  if (minor > 0) {
    if (m_lo > 0)
      k_first = std::max(k_first, CeilDiv(Wide{2} * major * m_lo - major, Wide{2} * minor));
    k_last = std::min(k_last, CeilDiv(Wide{2} * major * (m_hi + 1) - major, Wide{2} * minor) - 1);
    if (k_first > k_last) return;
  }

  const int64_t m =
      major == 0 ? 0
                 : static_cast<int64_t>((Wide{2} * minor * k_first + major) / (Wide{2} * major));
  int64_t e = static_cast<int64_t>(-Wide{major} + Wide{2} * minor * k_first - Wide{2} * major * m);
  const int64_t major_at = major_start + major_dir * k_first;
  const int64_t minor_at = minor_start + minor_dir * m;
  const int64_t x = y_major ? minor_at : major_at, y = y_major ? major_at : minor_at;

  const intptr_t stride = surface_->Stride();
  const intptr_t major_delta = y_major ? stride : major_dir;
  const intptr_t minor_delta = y_major ? minor_dir : stride;
  uint16_t* p = surface_->Row(static_cast<int32_t>(y)) + x;
  for (int64_t k = k_first; k < k_last; ++k) {
    *p = colour;
    e += 2 * minor;
    p += major_delta;
    if (e >= 0) {
      p += minor_delta;
      e -= 2 * major;
    }
  }
  *p = colour;
}

}  // namespace fw
