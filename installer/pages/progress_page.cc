// The progress pages of the system update and the installation: shown while
// the engine works, a bar that fills step by step up to its total.
#include "page_factories.h"
#include "ui/events.h"

namespace fw {

CProgressPage::CProgressPage(const WizardPage& page, CWizardSettings& settings, int32_t total)
    : CWizardScreen(page, settings), total_(total) {}

void CProgressPage::Build() {
  CWizardScreen::Build();
  if (CGauge* bar = GaugeNamed("PROGRESS")) {
    bar->SetTotal(total_);
    bar->SetValue(value_);
  }
}

void CProgressPage::Advance(int32_t steps) {
  value_ = std::min(value_ + steps, total_);
  if (CGauge* bar = GaugeNamed("PROGRESS")) bar->SetValue(value_);
  Repaint();
}

bool CProgressPage::OtherEvent(int32_t code, intptr_t parameter) {
  if (code != kEventTimer) return CWizardScreen::OtherEvent(code, parameter);
  End();
  return true;
}

CRef<CProgressPage> MakeProgressPage(ProgressId screen, int32_t total, CWizardSettings& settings) {
  const PageId page = screen == ProgressId::kSystemUpdate ? PageId::kSystemUpdateProgress
                                                          : PageId::kInstallProgress;
  return MakeRef<CProgressPage>(Page(page), settings, total);
}

}  // namespace fw
