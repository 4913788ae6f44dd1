// Choosing the forms backend from the environment:
//
//   PELQUIN_UI=script:FILE   answer from the script FILE, no display needed
//   PELQUIN_UI=fltk:FILE     real windows, driven by the script FILE
//   PELQUIN_UI=fltk or unset real windows for a user (DISPLAY must be set)
//   PELQUIN_UI_LOG=FILE      the transcript of what was shown and done
//   PELQUIN_SCREENSHOTS=DIR  a PNG of every form and message box (real windows)
#pragma once

#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/status.h"
#include "platform/ui_script.h"
#include "platform/ui_transcript.h"

namespace platform {

struct FormsEnvironment {
  std::string ui;
  std::string log;
  std::string screenshots;
  std::string display;

  static FormsEnvironment FromProcess();
};

// The backend the environment asks for. Fails with kUnavailable when real
// windows are asked for and no display can be opened (the message says so),
// and with kInvalidArgument for an unknown PELQUIN_UI or a bad script.
Result<std::unique_ptr<FormsBackend>> OpenFormsBackend(const FormsEnvironment& environment);

// Real windows on the display; `script` (possibly empty) drives them and
// `screenshots` (possibly empty) is where each form's picture goes.
Result<std::unique_ptr<FormsBackend>> FltkBackend(const std::string& display, UiScript script,
                                                  bool scripted,
                                                  std::shared_ptr<Transcript> transcript,
                                                  const std::string& screenshots);

}  // namespace platform
