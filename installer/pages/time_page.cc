// The clock: an hour list and a minute list, always starting at 12:00 (the
// page writes keys 24 and 25 as it builds). With the 12-hour format the
// hours read 12, 01 ... 11, 12, 01 ... 11 and the hour label adds AM or PM.
// Closing stores the hour and minute and sets the device's clock to them,
// keeping the date and the seconds.
#include <cstdio>

#include "device/system_settings.h"
#include "page_factories.h"

namespace fw {
namespace {

CNarrowString TwoDigits(int32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
  return CNarrowString(text);
}

class CTimePage final : public CWizardScreen {
 public:
  explicit CTimePage(CWizardSettings& settings) : CWizardScreen(Page(PageId::kTime), settings) {}

 protected:
  void Build() override {
    CWizardScreen::Build();
    Settings().Set(kKeyHour, 12);
    Settings().Set(kKeyMinute, 0);
    twelve_hour_ = Settings().Get(kKeyTimeFormat) == 1;
    hours_ = {{}, "HOUR_UP", "HOUR_DOWN", "HOUR_LIST", kKeyHour};
    minutes_ = {{}, "MINUTE_UP", "MINUTE_DOWN", "MINUTE_LIST", kKeyMinute};
    for (int32_t hour = 0; hour < 24; ++hour) {
      const int32_t shown = twelve_hour_ ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
      hours_.list.Add(hour, TwoDigits(shown));
    }
    for (int32_t minute = 0; minute < 60; ++minute) minutes_.list.Add(minute, TwoDigits(minute));
    hours_.list.SelectValue(Settings().Get(kKeyHour));
    minutes_.list.SelectValue(Settings().Get(kKeyMinute));
    UseList(&hours_);
    UseList(&minutes_);
  }

  CNarrowString ListLabelText(const CListControl& control) override {
    CNarrowString text = CWizardScreen::ListLabelText(control);
    if (&control == &hours_ && twelve_hour_)
      text += hours_.list.Selected()->value < 12 ? " AM" : " PM";
    return text;
  }

  void Closing() override {
    CWizardScreen::Closing();
    LocalTimeRecord now = GetLocalTime(0);
    now.hour = static_cast<uint16_t>(Settings().Get(kKeyHour));
    now.minute = static_cast<uint16_t>(Settings().Get(kKeyMinute));
    SetLocalTime(now);
  }

 private:
  bool twelve_hour_ = false;
  CListControl hours_;
  CListControl minutes_;
};

}  // namespace

CRef<CWizardScreen> MakeTimePage(CWizardSettings& settings) { return MakeRef<CTimePage>(settings); }

}  // namespace fw
