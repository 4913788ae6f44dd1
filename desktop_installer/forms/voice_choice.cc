/*
 * Keeps the chosen voices in a borrowed vector whose order is the order of picking, so its front
 * is the default voice.
 */
#include "pelquin/voice_choice.h"

#include <algorithm>

#include "pelquin/form_layouts.h"

namespace pelquin {

void VoiceChoice::Toggle(int32_t voice) {
  auto it = std::find(chosen_.begin(), chosen_.end(), voice);
  if (it != chosen_.end()) {
    chosen_.erase(it);
  } else {
    chosen_.push_back(voice);
  }
}

bool VoiceChoice::IsChosen(int32_t voice) const {
  return std::find(chosen_.begin(), chosen_.end(), voice) != chosen_.end();
}

fw::CNarrowString VoiceChoice::DefaultVoiceLine(fw::CLanguageManager& languages) const {
  if (chosen_.empty()) return {};
  fw::CNarrowString line = languages.Text("IHM_LANGUAGE_VOCAL_DEFAULT");
  const VoiceBox* box = VoiceBoxOf(chosen_.front());
  // A voice with no box leaves the line as the bare default-voice text.
  if (box) line += languages.Text(box->text_key);
  return line;
}

}  // namespace pelquin
