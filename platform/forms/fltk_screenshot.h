// Pictures of FLTK forms as they stand on a desktop: the window's own
// drawing in a frame with its caption, drawn here because a window under a
// bare X server (Xvfb) has no window manager to draw them.
#pragma once

#include <FL/Fl_Window.H>

#include <string>

#include "platform/rgb_png.h"

namespace platform::fltk {

// `window` (its client area) inside a frame of kFormBorder pixels with a
// caption of kFormCaption pixels holding `caption` and, when `close_box`,
// a close box: the outer size of the form.
RgbPicture FramedPicture(Fl_Window& window, const std::string& caption, bool close_box);

}  // namespace platform::fltk
