// The progress form's bar, apart from any toolkit: where its frame and fill
// lie, and when a change is worth a repaint.
#pragma once

#include <cstdint>

#include "platform/forms.h"

namespace pelquin {

// The bar's frame in the client area: from 10 pixels inside its left edge to
// 10 inside its right (at least 20 wide from the left edge), rows 10 to 30.
platform::FormRect ProgressFrame(const platform::FormRect& client);

// The fill for `position` in [minimum, maximum]: from the frame's left + 3 up
// to (not including) left + 3 + (position - minimum + 1) * (right - left - 5)
// / (maximum - minimum + 1), rows top + 3 to bottom - 5. At the maximum it
// ends 3 pixels inside the frame's right edge; an empty range
// (maximum = minimum) is full from the start.
platform::FormRect ProgressFill(const platform::FormRect& frame, int64_t minimum, int64_t maximum,
                                int64_t position);

// How far `position` is through the range, 0-100, on the bar's own scale.
int ProgressPercent(int64_t minimum, int64_t maximum, int64_t position);

// A bar repaints when its fill's right edge moved by 5 pixels or more, or
// 100 ms or more passed since it was last painted; otherwise copying would
// spend its time drawing. The finished bar (the position at the maximum) is
// always painted once, so that the form never ends showing less than it did.
class RepaintLimit {
 public:
  static constexpr int kPixels = 5;
  static constexpr uint64_t kMilliseconds = 100;

  // True iff a fill ending at `edge` at time `now_ms` should be painted;
  // `finished` when the position is at the maximum.
  bool Due(int edge, uint64_t now_ms, bool finished) const;
  void Painted(int edge, uint64_t now_ms, bool finished);

 private:
  bool painted_ = false;
  bool finished_ = false;  // the last paint showed the finished bar
  int edge_ = 0;
  uint64_t time_ = 0;
};

}  // namespace pelquin
