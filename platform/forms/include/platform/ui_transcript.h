// The record of what the desktop forms showed and what was done with them
// (PELQUIN_UI_LOG), one tab-separated line per event, written as it happens:
//
//   form     FORM  CAPTION
//   control  FORM  NAME  KIND  X,Y,W,H  STATE  TEXT   (STATE: enabled or
//                                                     disabled, then ",checked")
//   text     FORM  NAME  TEXT          a control's text changed
//   enable   FORM  NAME  1|0
//   check    FORM  NAME  1|0
//   press    FORM  NAME                a push button was clicked
//   toggle   FORM  NAME  1|0           a check box was released
//   close-request  FORM                the close box (or Escape)
//   closed   FORM  [PERCENT%]          with the last fill of a progress bar
//   message  ICON  BUTTONS  TITLE  TEXT  ANSWER
//   script   WHAT                      a script line that did not fit
//
// Tabs, line feeds, carriage returns and backslashes inside fields are
// written as \t, \n, \r and \\.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/status.h"

namespace platform {

class Transcript {
 public:
  // Records nothing.
  Transcript() = default;
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Creates (or empties) the file at `path`.
  static Result<std::shared_ptr<Transcript>> Open(const std::string& path);

  void Write(std::initializer_list<std::string_view> fields);

 private:
  std::FILE* file_ = nullptr;
};

// `inner` with every form, control change, event and message box written to
// `transcript`.
std::unique_ptr<FormsBackend> RecordedBackend(std::unique_ptr<FormsBackend> inner,
                                              std::shared_ptr<Transcript> transcript);

}  // namespace platform
