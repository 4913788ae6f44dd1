/*
 * Implements the helpers declared with the form types: the client rectangle for an outer size,
 * lookup of a control by name, and the fixed names the kinds, icons, button sets and answers are
 * known by.
 */
#include "platform/forms.h"

namespace platform {

FormRect ClientArea(int width, int height) {
  // For example, an outer size of 400 x 300 gives a 394 x 272 area; sizes smaller than the frame
  // give negative widths or heights, which are not clamped.
  return FormRect{0, 0, width - 2 * kFormBorder, height - 2 * kFormBorder - kFormCaption};
}

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kButton:
      return "button";
    case ControlKind::kLabel:
      return "label";
    case ControlKind::kCheckBox:
      return "checkbox";
    case ControlKind::kText:
      return "text";
    case ControlKind::kProgressBar:
      return "progress";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// A linear search; the first control with the name is returned, or null when there is none.
const ControlDescription* FormDescription::Find(const std::string& control) const {
  for (const ControlDescription& c : controls) {
    if (c.name == control) return &c;
  }
  return nullptr;
}

const char* MessageIconName(MessageIcon icon) {
  // Every icon except kStop is named "none".
  return icon == MessageIcon::kStop ? "stop" : "none";
}

const char* MessageButtonsName(MessageButtons buttons) {
  return buttons == MessageButtons::kRetryCancel ? "retry-cancel" : "ok";
}

const char* MessageAnswerName(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::kOk:
      return "ok";
    case MessageAnswer::kRetry:
      return "retry";
    case MessageAnswer::kCancel:
      return "cancel";
  }
  return "?";
}

}  // namespace platform
