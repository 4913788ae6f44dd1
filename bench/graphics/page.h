// A wizard page as the installer draws it, for timing: frame, banner, texts,
// two radio buttons with captions, a slider and the navigation buttons.
#pragma once

#include "graphics/canvas.h"

namespace fw::bench {

inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 272;

// Draws the whole page onto `canvas` (at least 480 x 272).
void DrawPage(CCanvas& canvas);

}  // namespace fw::bench
