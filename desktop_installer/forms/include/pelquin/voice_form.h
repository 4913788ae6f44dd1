// The voice-choice form: a check box per voice, the default-voice line and
// the buttons Next and Cancel. It opens with French chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "localisation/language_manager.h"
#include "pelquin/modal_form.h"
#include "pelquin/voice_choice.h"
#include "platform/forms.h"

namespace pelquin {

class CVocalLanguageForm final : private CModalForm {
 public:
  enum Result { kNext = kNextResult, kCancel = kCancelResult };

  // The form fills `chosen` (borrowed), which the caller has emptied.
  CVocalLanguageForm(fw::CLanguageManager& languages, std::vector<int32_t>& chosen);

  // Shows the form modally. Closing it other than by Next counts as Cancel;
  // Next can only be pressed while a voice is chosen.
  Result Run(platform::FormsBackend& backend) {
    return static_cast<Result>(RunForm(backend, kCancel));
  }

 private:
  void Opened() override;
  bool NextAllowed() const override { return choice_.NextEnabled(); }
  void Toggled(const std::string& control, bool checked) override;
  // Next's state and the default-voice line after a change of the list.
  void Update();

  VoiceChoice choice_;
};

}  // namespace pelquin
