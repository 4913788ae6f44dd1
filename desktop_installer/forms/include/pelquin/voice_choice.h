// What the voice-choice form keeps apart from any toolkit: the list of
// chosen voices (the first one becomes the default voice), whether Next may
// be pressed, and the default-voice line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "localisation/language_manager.h"

namespace pelquin {

class VoiceChoice {
 public:
  // Works on `chosen` (borrowed), in the order the voices were picked.
  explicit VoiceChoice(std::vector<int32_t>& chosen) : chosen_(chosen) {}

  // Removes `voice` when it is chosen, else appends it.
  void Toggle(int32_t voice);
  bool IsChosen(int32_t voice) const;
  // Next may be pressed while a voice is chosen.
  bool NextEnabled() const { return !chosen_.empty(); }
  // The default-voice text followed by the first chosen voice's name; empty
  // when none is chosen.
  fw::CNarrowString DefaultVoiceLine(fw::CLanguageManager& languages) const;

 private:
  std::vector<int32_t>& chosen_;
};

}  // namespace pelquin
