/*
 * Holds one list control: the constructor records its button names, label and settings key, and
 * Build has the subclass's Fill add the items, selects the key's stored value among them, then
 * hands the control to UseList.
 */
#include "page_factories.h"

namespace fw {

CSingleListPage::CSingleListPage(PageId page, CWizardSettings& settings, Names names, int32_t key,
                                 bool up_moves_forward)
    : CWizardScreen(Page(page), settings) {
  control_.up_button = names.up;
  control_.down_button = names.down;
  control_.label = names.label;
  control_.key = key;
  control_.up_moves_forward = up_moves_forward;
}

void CSingleListPage::Build() {
  CWizardScreen::Build();
  Fill(control_.list);
  control_.list.SelectValue(Settings().Get(control_.key));
  UseList(&control_);
}

}  // namespace fw
