/*
 * The voice-choice form keeps its choice in a VoiceChoice over the caller's vector. Opening the
 * form toggles French, each toggled voice box flips its voice, and Update keeps the Next button
 * and the default-voice label in step with the choice after every change.
 */
#include "pelquin/voice_form.h"

#include "localisation/language_ids.h"
#include "pelquin/form_layouts.h"
#include "pelquin/form_texts.h"

namespace pelquin {

CVocalLanguageForm::CVocalLanguageForm(fw::CLanguageManager& languages,
                                       std::vector<int32_t>& chosen)
    : CModalForm(languages, VoiceFormSpec()), choice_(chosen) {}

void CVocalLanguageForm::Opened() {
  // This is a toggle, not an add, so the box is then set from IsChosen to show whatever state the
  // toggle left.
  choice_.Toggle(fw::kLanguageFrench);
  View().SetChecked(VoiceBoxOf(fw::kLanguageFrench)->name, choice_.IsChosen(fw::kLanguageFrench));
  Update();
}

void CVocalLanguageForm::Toggled(const std::string& control, bool) {
  // A control that matches no voice box is ignored. The checked flag is not read: the voice is
  // flipped in the choice instead.
  for (const VoiceBox& box : VoiceBoxes()) {
    if (control != box.name) continue;
    choice_.Toggle(box.voice);
    Update();
    return;
  }
}

void CVocalLanguageForm::Update() {
  View().SetEnabled(kNextButton, choice_.NextEnabled());
  View().SetText(kDefaultVoiceLabel, InstallerTextToUtf8(choice_.DefaultVoiceLine(languages_)));
}

}  // namespace pelquin
