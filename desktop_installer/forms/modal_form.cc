/*
 * Runs a form modally. RunForm opens the form through the backend with this object as its event
 * sink, lets a subclass set it up in Opened, and returns whatever result Pressed or CloseRequested
 * left when the modal loop ended.
 */
#include "pelquin/modal_form.h"

#include "pelquin/form_texts.h"

namespace pelquin {

int CModalForm::RunForm(platform::FormsBackend& backend, int closed_result) {
  // This is preset, so a close box, or a loop that ends without any button, yields closed_result.
  result_ = closed_result;
  std::unique_ptr<platform::FormView> view = backend.Open(DescribeForm(spec_, languages_), *this);
  view_ = view.get();
  Opened();
  backend.RunModal(*view);
  view_ = nullptr;
  return result_;
}

void CModalForm::Pressed(const std::string& control) {
  if (control == kNextButton) {
    // Backends never report a disabled button; the form checks all the same.
    if (!NextAllowed()) return;
    result_ = kNextResult;
  } else if (control == kCancelButton) {
    result_ = kCancelResult;
  } else {
    return;
  }
  view_->Close();
}

void CModalForm::CloseRequested() { view_->Close(); }

}  // namespace pelquin
