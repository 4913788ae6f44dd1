// The mode: a radio pair on key 7.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeModePage(CWizardSettings& settings) {
  return MakeRef<CRadioPairPage>(PageId::kMode, settings, kKeyMode);
}

}  // namespace fw
