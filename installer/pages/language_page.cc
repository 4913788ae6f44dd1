// The interface language: the languages whose files were found, shown by
// their own names, on key 2. Only the next button leaves the page.
#include "localisation/language_ids.h"
#include "localisation/language_manager.h"
#include "page_factories.h"

namespace fw {
namespace {

class CLanguagePage final : public CSingleListPage {
 public:
  explicit CLanguagePage(CWizardSettings& settings)
      : CSingleListPage(PageId::kLanguage, settings, {"LANG_UP", "LANG_DOWN", "LANG_LIST"},
                        kKeyLanguage) {}

 protected:
  void Fill(CCyclicList& list) override {
    CLanguageManager* languages = CLanguageManager::Current();
    if (!languages) return;
    for (int32_t id : languages->AvailableIds()) list.Add(id, LanguageDisplayName(id));
  }
};

}  // namespace

CRef<CWizardScreen> MakeLanguagePage(CWizardSettings& settings) {
  return MakeRef<CLanguagePage>(settings);
}

}  // namespace fw
