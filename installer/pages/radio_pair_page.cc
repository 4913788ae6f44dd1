/*
 * Builds a page from its table entry, then calls UseRadioPair with its stored key.
 */
#include "page_factories.h"

namespace fw {

CRadioPairPage::CRadioPairPage(PageId page, CWizardSettings& settings, int32_t key)
    : CWizardScreen(Page(page), settings), key_(key) {}

void CRadioPairPage::Build() {
  CWizardScreen::Build();
  UseRadioPair(key_);
}

}  // namespace fw
