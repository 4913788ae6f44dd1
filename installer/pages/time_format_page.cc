// The time format (24-hour, 12-hour; each listed when the language has its
// text) on key 33; here the up button moves forward.
#include "page_factories.h"

namespace fw {
namespace {

class CTimeFormatPage final : public CSingleListPage {
 public:
  explicit CTimeFormatPage(CWizardSettings& settings)
      : CSingleListPage(PageId::kTimeFormat, settings,
                        {"TIME_FORMAT_UP", "TIME_FORMAT_DOWN", "TIME_FORMAT_LIST"}, kKeyTimeFormat,
                        true) {}

 protected:
  void Fill(CCyclicList& list) override {
    for (const ListItem& item : TimeFormatItems()) {
      if (HasText(item.text_key)) list.Add(item.value, Text(item.text_key));
    }
  }
};

}  // namespace

CRef<CWizardScreen> MakeTimeFormatPage(CWizardSettings& settings) {
  return MakeRef<CTimeFormatPage>(settings);
}

}  // namespace fw
