/*
 * Computes the bar's geometry and percentage through 128-bit intermediates, so a range spanning
 * all of int64 cannot overflow. RepaintLimit remembers the last painted edge, time and finished
 * state to decide when the next paint is due.
 */
#include "pelquin/progress_bar.h"

#include <cstdlib>

namespace pelquin {

platform::FormRect ProgressFrame(const platform::FormRect& client) {
  const int left = client.x + 10;
  int right = client.right() - 10;
  // A client too narrow for two 10-pixel margins still gets a frame: a client 15 wide gives right
  // 20, so the width is 20 - 10 + 1 = 11.
  if (right < left) right = client.x + 20;
  return platform::FormRect{left, 10, right - left + 1, 21};
}

platform::FormRect ProgressFill(const platform::FormRect& frame, int64_t minimum, int64_t maximum,
                                int64_t position) {
  const int left = frame.x + 3;
  const __int128 done = static_cast<__int128>(position) - minimum + 1;
  const __int128 whole = static_cast<__int128>(maximum) - minimum + 1;
  // The span is the frame's inner width. Frame {10,10,306,21} has right 315, giving 300, so
  // position 49 of 0..99 ends at 13 + 50 * 300 / 100 = 163.
  const int end = left + static_cast<int>(done * (frame.right() - frame.x - 5) / whole);
  return platform::FormRect{left, frame.y + 3, end - left, frame.bottom() - 4 - (frame.y + 3)};
}

int ProgressPercent(int64_t minimum, int64_t maximum, int64_t position) {
  const __int128 done = static_cast<__int128>(position) - minimum + 1;
  const __int128 whole = static_cast<__int128>(maximum) - minimum + 1;
  return static_cast<int>(done * 100 / whole);
}

bool RepaintLimit::Due(int edge, uint64_t now_ms, bool finished) const {
  // The subtraction is unsigned, so a clock reading earlier than the last paint wraps to a huge
  // difference and counts as due.
  return !painted_ || (finished && !finished_) || std::abs(edge - edge_) >= kPixels ||
         now_ms - time_ >= kMilliseconds;
}

void RepaintLimit::Painted(int edge, uint64_t now_ms, bool finished) {
  painted_ = true;
  finished_ = finished;
  edge_ = edge;
  time_ = now_ms;
}

}  // namespace pelquin
