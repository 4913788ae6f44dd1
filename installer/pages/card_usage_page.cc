// The storage-card usage notes: the previous button (result 0) or the validate button (result 3).
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeCardUsagePage(CWizardSettings& settings) {
  return MakeRef<CWizardScreen>(Page(PageId::kCardUsage), settings);
}

}  // namespace fw
