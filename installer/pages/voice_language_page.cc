// The voice language, on key 3 (speech bit included): the voices whose
// packages are on the card (presence keys 9-23) and, when the device has
// text-to-speech, the speech-synthesis voices (keys 26-31), in the table's
// order. Without any voice the list is empty and the key stays as it was.
#include <string>

#include "device/system_settings.h"
#include "page_factories.h"

namespace fw {
namespace {

class CVoiceLanguagePage final : public CSingleListPage {
 public:
  explicit CVoiceLanguagePage(CWizardSettings& settings)
      : CSingleListPage(PageId::kVoiceLanguage, settings, {"LANG_UP", "LANG_DOWN", "LANG_LIST"},
                        kKeyVoiceLanguage) {}

 protected:
  void Fill(CCyclicList& list) override {
    for (const VoiceCandidate& voice : VoiceCandidates(SpeechFolderPresent())) {
      if (Settings().Get(voice.presence_key) != 1) continue;
      const std::string key = kVoiceLanguageKeyPrefix + std::to_string(voice.presence_key);
      list.Add(voice.value, Text(key.c_str()));
    }
  }
};

}  // namespace

CRef<CWizardScreen> MakeVoiceLanguagePage(CWizardSettings& settings) {
  return MakeRef<CVoiceLanguagePage>(settings);
}

}  // namespace fw
