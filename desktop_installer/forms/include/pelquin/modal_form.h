// A form shown modally until its Next or Cancel button (or its close box)
// ends it: the welcome and voice-choice forms.
#pragma once

#include <string>

#include "localisation/language_manager.h"
#include "pelquin/form_layouts.h"
#include "platform/forms.h"

namespace pelquin {

class CModalForm : protected platform::FormEvents {
 public:
  static constexpr int kNextResult = 0;
  static constexpr int kCancelResult = 1;

 protected:
  CModalForm(fw::CLanguageManager& languages, const FormSpec& spec)
      : languages_(languages), spec_(spec) {}
  ~CModalForm() = default;

  // Shows the form and handles the user's actions until it is closed: Next
  // gives kNextResult, Cancel kCancelResult, the close box `closed_result`.
  int RunForm(platform::FormsBackend& backend, int closed_result);

  // After the form is shown, before the user acts.
  virtual void Opened() {}
  // Whether Next may end the form now.
  virtual bool NextAllowed() const { return true; }

  void Pressed(const std::string& control) override;
  void Toggled(const std::string&, bool) override {}
  void CloseRequested() override;

  platform::FormView& View() { return *view_; }
  fw::CLanguageManager& languages_;

 private:
  const FormSpec& spec_;
  platform::FormView* view_ = nullptr;
  int result_ = 0;
};

}  // namespace pelquin
