// The X display for the FLTK forms, opened apart from everything else: the
// X headers define names (Status, Bool) that the rest of the code uses.
#include <FL/x.H>

#include "fltk_controls.h"

namespace platform::fltk {

bool OpenDisplay(const char* name) {
  if (fl_display) return true;  // one connection for the whole run
  Display* connection = XOpenDisplay(name);
  if (!connection) return false;
  fl_open_display(connection);
  return true;
}

}  // namespace platform::fltk
