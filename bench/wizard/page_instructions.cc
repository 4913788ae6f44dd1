// Every wizard page on the 480 x 272 skin in English: one full-screen
// repaint of each, in a function of its own, for instruction counts under
// callgrind (see instructions.sh). Each repaint runs twice; the first warms
// the caches.
#include <cstdio>

#include "core/block_memory.h"
#include "localisation/language_ids.h"
#include "pages/wizard_page_set.h"
#include "platform/test_device.h"
#include "wizard/screen_testing.h"

namespace fw::bench {

// What a full repaint covers: every item paints its visible part and the
// window copies the back buffer to the screen.
template <int kPage>
__attribute__((noinline)) void Repaint(CDisplayManager& manager, CScreenItem* screen) {
  manager.Invalidate(screen, {0, 0, 479, 271});
  manager.Paint();
}

template <int kPage>
void Measure(ScreenTestBed& bed, CWizardSettings& settings) {
  CRef<CWizardScreen> page = MakePage(static_cast<ScreenId>(kPage), settings);
  page->ShowScreen();
  for (int i = 0; i < 2; ++i) Repaint<kPage>(bed.Manager(), page->Frame());
  page->CloseScreen();
}

template <int... kPages>
void MeasureAll(ScreenTestBed& bed, CWizardSettings& settings,
                std::integer_sequence<int, kPages...>) {
  (Measure<kPages>(bed, settings), ...);
}

}  // namespace fw::bench

int main() {
  using namespace fw;
  MemoryStart();
  platform::TestDevice device;
  ScreenTestBed bed("480x272", kLanguageEnglish);
  platform::ScopedFileSystem files(device.device());
  platform::InstallDevice(&device.device());
  auto settings = MakeRef<CWizardSettings>();
  settings->Set(kKeyLanguage, 2);
  settings->Set(kKeyVoiceLanguage, 2);
  settings->Set(kKeyVolume, 52428);
  settings->Set(10, 1);
  bench::MeasureAll(bed, *settings,
                    std::make_integer_sequence<int, static_cast<int>(ScreenId::kLaunch) + 1>());
  platform::InstallDevice(nullptr);
  return 0;
}
