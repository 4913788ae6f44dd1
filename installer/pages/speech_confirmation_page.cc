// The text-to-speech confirmation: its texts and the previous and next buttons.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeSpeechConfirmationPage(CWizardSettings& settings) {
  return MakeRef<CWizardScreen>(Page(PageId::kSpeechConfirmation), settings);
}

}  // namespace fw
