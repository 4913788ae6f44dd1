// Scripts that answer the desktop forms and message boxes in place of a
// user (PELQUIN_UI=script:FILE, or fltk:FILE for the real forms under a
// display). One command a line; blank lines and lines starting with # are
// skipped:
//
//   press NAME     click the push button NAME of the form being shown
//   toggle NAME    press and release the check box NAME
//   close          the form's close box
//   answer BUTTON  the next message box: ok, retry or cancel
//   cancel N       press the progress form's Cancel once its bar is N % full
//   shot NAME      a picture of the form being shown as NAME.png (where
//                  pictures are taken)
//
// Commands are used in order. When the script has run out, a form is
// cancelled, a question (Retry/Cancel) takes Cancel and a message box OK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

struct UiCommand {
  enum Kind { kPress, kToggle, kClose, kAnswer, kCancelAt, kShot };
  Kind kind = kPress;
  std::string argument;  // the control, the answer or the picture's name
  int percent = 0;       // kCancelAt: 0-100
  int line = 0;
};

class UiScript {
 public:
  UiScript() = default;
  // Reads a script; a line that is no command fails with its number.
  static Result<UiScript> Parse(std::string_view text, const std::string& file_name = "script");
  static Result<UiScript> Load(const std::string& path);

  // The next command, or null when the script has run out.
  const UiCommand* Peek() const { return next_ < commands_.size() ? &commands_[next_] : nullptr; }
  void Advance() { ++next_; }
  // Drops what is left: used when the script no longer fits what is shown.
  void Abandon() { next_ = commands_.size(); }
  const std::string& file_name() const { return file_name_; }

 private:
  std::string file_name_;
  std::vector<UiCommand> commands_;
  size_t next_ = 0;
};

}  // namespace platform
