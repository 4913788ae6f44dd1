// The launch page: texts and picture; only the validate button (result 3) leaves it.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeLaunchPage(CWizardSettings& settings) {
  return MakeRef<CWizardScreen>(Page(PageId::kLaunch), settings);
}

}  // namespace fw
