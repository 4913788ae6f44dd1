// Desktop forms and message boxes: the contract between the desktop
// installer and the code that shows them.
//
// A form is described once as data (caption, outer size, controls with kind,
// name, text and rectangle) and handed to a backend, which shows it and
// reports what the user does through FormEvents. The FLTK backend shows real
// windows; the script backend answers from a file and needs no display.
// Texts are UTF-8. Everything runs on one thread: events arrive from inside
// RunModal, Pump and ShowMessage, never from elsewhere.
//
// The outer size of a form includes a frame of kFormBorder pixels on every
// side and a caption of kFormCaption pixels below the top border; controls
// are placed in the client area inside them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kFormBorder = 3;
inline constexpr int kFormCaption = 19;

// Inclusive edges: right() is the last column, bottom() the last row.
struct FormRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width - 1; }
  int bottom() const { return y + height - 1; }
  friend bool operator==(const FormRect&, const FormRect&) = default;
};

// The client area of a form of outer size width x height, at (0, 0).
FormRect ClientArea(int width, int height);

enum class ControlKind {
  kButton,       // a push button
  kLabel,        // a static text, wrapped to its width
  kCheckBox,     // a self-drawn check box with its text; toggles on release
  kText,         // text painted by the form, wrapped to the rectangle's width
  kProgressBar,  // a sunken frame (the rectangle) and a fill (SetFill)
};
// "button", "label", "checkbox", "text", "progress".
const char* ControlKindName(ControlKind kind);

struct ControlDescription {
  ControlKind kind = ControlKind::kButton;
  std::string name;  // unique within the form: "NEXT"
  std::string text;
  FormRect rect;
  bool enabled = true;
  bool checked = false;  // check boxes
};

struct FormDescription {
  std::string name;  // "welcome"
  std::string caption;
  int width = 0;  // outer size
  int height = 0;
  bool close_box = true;
  // The button a script that has run out presses; empty: the close box.
  std::string cancel_control;
  std::vector<ControlDescription> controls;

  const ControlDescription* Find(const std::string& control) const;
};

// What a shown form reports.
class FormEvents {
 public:
  // A push button was clicked.
  virtual void Pressed(const std::string& control) = 0;
  // A check box was released after a press on it; its checked state has
  // already flipped.
  virtual void Toggled(const std::string& control, bool checked) = 0;
  // The close box, Escape or the window manager asked the form to close. The
  // form stays open unless the owner closes it.
  virtual void CloseRequested() = 0;

 protected:
  ~FormEvents() = default;
};

// A shown form. Destroying it closes it.
class FormView {
 public:
  virtual ~FormView() = default;
  virtual void SetText(const std::string& control, const std::string& text) = 0;
  virtual void SetEnabled(const std::string& control, bool enabled) = 0;
  virtual void SetChecked(const std::string& control, bool checked) = 0;
  // The fill of a progress bar, drawn at once (an empty rectangle: no fill),
  // and how much of the work it stands for, 0-100 (for scripts and records).
  virtual void SetFill(const std::string& control, const FormRect& fill, int percent) = 0;
  // Closes the form; a modal run of it ends. Closing twice is harmless.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

enum class MessageIcon { kNone, kStop };
enum class MessageButtons { kOk, kRetryCancel };
enum class MessageAnswer { kOk, kRetry, kCancel };
const char* MessageIconName(MessageIcon icon);           // "none", "stop"
const char* MessageButtonsName(MessageButtons buttons);  // "ok", "retry-cancel"
const char* MessageAnswerName(MessageAnswer answer);     // "ok", "retry", "cancel"

struct MessageBoxDescription {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
  // The buttons' captions.
  std::string ok_label = "OK";
  std::string retry_label = "Retry";
  std::string cancel_label = "Cancel";
};

class FormsBackend {
 public:
  virtual ~FormsBackend() = default;
  // Shows `form` (without waiting) and reports to `events`, which must
  // outlive the view.
  virtual std::unique_ptr<FormView> Open(const FormDescription& form, FormEvents& events) = 0;
  // Handles the user's actions on `view`, and only on it, until it is closed.
  virtual void RunModal(FormView& view) = 0;
  // Handles what is pending for the open forms, without waiting. False when
  // the program has been asked to quit.
  virtual bool Pump() = 0;
  // A message box, modal to every form; the button the user chose.
  virtual MessageAnswer ShowMessage(const MessageBoxDescription& message) = 0;
};

}  // namespace platform
