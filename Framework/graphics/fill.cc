// Filled rectangles.
#include <algorithm>

#include "fill_span.h"
#include "graphics/canvas.h"

namespace fw {

void CCanvas::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour) {
  const CRect& clip = surface_->Clip();
  // Corners are ordered, moved by the origin in 64 bits so the sum cannot overflow, and cut to the
  // clip. An empty result returns before any row is looked up.
  int64_t left = std::max<int64_t>(int64_t{std::min(x0, x1)} + origin_x_, clip.left);
  int64_t right = std::min<int64_t>(int64_t{std::max(x0, x1)} + origin_x_, clip.right);
  if (right < left) return;
  int64_t top = std::max<int64_t>(int64_t{std::min(y0, y1)} + origin_y_, clip.top);
  int64_t bottom = std::min<int64_t>(int64_t{std::max(y0, y1)} + origin_y_, clip.bottom);
  if (bottom < top) return;

  const size_t width = static_cast<size_t>(right - left + 1);
  const int32_t stride = surface_->Stride();
  uint16_t* row = surface_->Row(static_cast<int32_t>(top)) + left;
  // Whole rows lie back to back: one run.
  if (width == static_cast<size_t>(stride)) {
    // When the width equals the stride, the rows are contiguous. For example, with stride 320,
    // rows 10-19 become one 3200-pixel span, which is 1600 words, enough for the repeated store.
    FillSpan(row, width * static_cast<size_t>(bottom - top + 1), colour);
    return;
  }
  for (int64_t y = top; y <= bottom; ++y, row += stride) FillSpan(row, width, colour);
}

}  // namespace fw
