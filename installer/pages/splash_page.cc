// The splash: a picture until the skin's delay ends it with result 2.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeSplashPage(CWizardSettings& settings) {
  return MakeRef<CWizardScreen>(Page(PageId::kSplash), settings);
}

}  // namespace fw
