// The reboot notice: a picture and three lines until the skin's delay ends it with result 2.
#include "page_factories.h"

namespace fw {

CRef<CWizardScreen> MakeRebootNoticePage(CWizardSettings& settings) {
  return MakeRef<CWizardScreen>(Page(PageId::kRebootNotice), settings);
}

}  // namespace fw
