// The welcome form of the Pocket PC installation: a warning, an explanation
// and the buttons Next and Cancel.
#pragma once

#include "localisation/language_manager.h"
#include "pelquin/modal_form.h"
#include "platform/forms.h"

namespace pelquin {

class CPPCInstallForm final : private CModalForm {
 public:
  enum Result { kNext = kNextResult, kCancel = kCancelResult, kClosed = 2 };

  explicit CPPCInstallForm(fw::CLanguageManager& languages);

  // Shows the form modally. kClosed when it was closed other than by its
  // buttons (the close box); the caller shows it again then.
  Result Run(platform::FormsBackend& backend) {
    return static_cast<Result>(RunForm(backend, kClosed));
  }
};

}  // namespace pelquin
