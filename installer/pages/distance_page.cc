// The distance unit: a radio pair on key 6.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeDistancePage(CWizardSettings& settings) {
  return MakeRef<CRadioPairPage>(PageId::kDistance, settings, kKeyDistanceUnit);
}

}  // namespace fw
