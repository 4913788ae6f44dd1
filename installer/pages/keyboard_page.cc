// The keyboard layout (basic, AZERTY, QWERTY) in the current language, on
// key 32.
#include "page_factories.h"

namespace fw {
namespace {

class CKeyboardPage final : public CSingleListPage {
 public:
  explicit CKeyboardPage(CWizardSettings& settings)
      : CSingleListPage(PageId::kKeyboard, settings, {"KEYB_UP", "KEYB_DOWN", "KEYB_LIST"},
                        kKeyKeyboard) {}

 protected:
  void Fill(CCyclicList& list) override {
    for (const ListItem& item : KeyboardItems()) list.Add(item.value, Text(item.text_key));
  }
};

}  // namespace

CRef<CWizardScreen> MakeKeyboardPage(CWizardSettings& settings) {
  return MakeRef<CKeyboardPage>(settings);
}

}  // namespace fw
