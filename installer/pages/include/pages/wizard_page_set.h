// The wizard's pages and the host through which the install engine runs
// them on the main window.
//
// Every page is a CWizardScreen built from its row of the page table
// (wizard_pages.h) with its own behaviour: the lists of the language,
// keyboard, voice-language, time-format and time pages; the radio pairs of
// the voice, distance and mode pages; the voice page's volume and its test
// sample; the time page's clock; the progress bars.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ref_object.h"
#include "wizard/screen_host.h"
#include "wizard/wizard_screen.h"
#include "wizard/wizard_settings.h"

namespace fw {

// The page of a modal screen step, on `settings` (borrowed; the page reads
// them as it builds and writes them as it closes).
CRef<CWizardScreen> MakePage(ScreenId screen, CWizardSettings& settings);

// A progress page with `total` steps, not shown yet.
class CProgressPage;
CRef<CProgressPage> MakeProgressPage(ProgressId screen, int32_t total, CWizardSettings& settings);

class CProgressPage : public CWizardScreen {
 public:
  CProgressPage(const WizardPage& page, CWizardSettings& settings, int32_t total);
  // Adds `steps` to the bar, limited to the total, and repaints at once.
  void Advance(int32_t steps);
  int32_t Value() const { return value_; }
  int32_t Total() const { return total_; }

 protected:
  ~CProgressPage() override = default;
  void Build() override;
  // A timer event ends the page.
  bool OtherEvent(int32_t code, intptr_t parameter) override;

 private:
  const int32_t total_;
  int32_t value_ = 0;
};

// Runs the pages on the main window's display manager, which must outlive
// the host. Between two pages the display keeps the old page until the new
// one covers it, so the screen never flashes empty.
class CWizardScreenHost final : public CScreenHost {
 public:
  CWizardScreenHost();
  ~CWizardScreenHost() override;

  void RunScreen(ScreenId screen, CWizardSettings& settings) override;
  std::unique_ptr<CProgressScreen> ShowProgress(ProgressId screen, int32_t total,
                                                CWizardSettings& settings) override;

 private:
  void HoldPainting();
  void ReleasePainting();
  bool holding_ = false;
};

}  // namespace fw
