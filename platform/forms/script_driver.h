// How a script answers forms, shared by the backends: which command comes
// next for what is shown, what a message box is answered when the script
// has run out, and the notes on lines that do not fit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/status.h"
#include "platform/ui_script.h"
#include "platform/ui_transcript.h"

namespace platform {

// A shown form as a script drives it; each backend implements it on its
// views.
class ScriptedForm {
 public:
  virtual const FormDescription& form() const = 0;
  virtual bool IsOpen() const = 0;
  // A click on the button `control`. Fails with kNotFound when the form has
  // no such button (the script no longer fits), and with kUnavailable when
  // it is disabled and so nothing happens (worth a note; the script goes on).
  virtual Status Press(const std::string& control) = 0;
  // The same for a check box's press and release.
  virtual Status Toggle(const std::string& control) = 0;
  // The close box.
  virtual void RequestClose() = 0;
  virtual bool Enabled(const std::string& control) = 0;
  // Closes the form without asking its owner.
  virtual void ForceClose() = 0;
  // A picture of the form as NAME, where pictures are taken.
  virtual void Shot(const std::string&) {}

 protected:
  ~ScriptedForm() = default;
};

// The failures of ScriptedForm::Press and Toggle: `form` has no `what`
// ("button", "check box") named `control` (kNotFound); `control` is disabled
// (kUnavailable).
Status NoControl(const FormDescription& form, const char* what, const std::string& control);
Status DisabledControl(const FormDescription& form, const std::string& control);

class ScriptDriver;
// Carries out the script's commands on `form` until it is closed; `settle`
// runs after each (the toolkit's pending work). A form the script has
// nothing more for is cancelled, and closed when that does not close it.
void RunScripted(ScriptDriver& driver, ScriptedForm& form, const std::function<void()>& settle);

class ScriptDriver {
 public:
  ScriptDriver(UiScript script, std::shared_ptr<Transcript> transcript)
      : script_(std::move(script)), transcript_(std::move(transcript)) {}

  // The next command for the modal form `form` (press, toggle, close, shot),
  // consumed; null when the script has run out. A command meant for a
  // message box or a progress form does not fit: the rest is dropped.
  const UiCommand* NextForForm(const std::string& form);
  // The next command when it is "cancel N" and `percent` has reached N,
  // consumed; otherwise null and nothing is consumed.
  const UiCommand* CancelDue(int percent);
  // Carries out `command`, a due "cancel", on `form`: a press of its cancel
  // button; the rest is dropped when it has none.
  void Cancel(ScriptedForm& form, const UiCommand& command);
  // The answer the script gives `message`; OK, or Cancel for a question,
  // when it has run out or does not fit.
  MessageAnswer AnswerFor(const MessageBoxDescription& message);

  // The script no longer fits what is shown: noted, and the rest dropped.
  void Abandon(const UiCommand& command, const std::string& why);
  // A line that did something other than the script meant: noted.
  void Note(const UiCommand& command, const std::string& why);
  void NoteRunOut(const std::string& why);

 private:
  void Report(const std::string& what);

  UiScript script_;
  std::shared_ptr<Transcript> transcript_;
  UiCommand current_;
};

}  // namespace platform
