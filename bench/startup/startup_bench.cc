// Kelbrin's start-up to the first painted wizard page, as the installer does
// it: open Kelbrin.rdb (sample content of 480x272, with its 1 MiB cache),
// make the language manager over it and select English, load the skin,
// create the main window, build the splash page and paint it. Everything is
// made afresh and torn down in every iteration (the system's file cache is
// warm). No peer: bench/run-all reports the time and peak memory, and its
// --before option compares builds. KLB_STARTUP_SHOT=FILE.png keeps the
// painted page of the last iteration, for a look.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/peak_memory.h"
#include "core/block_memory.h"
#include "graphics/png_file.h"
#include "installer/main_window.h"
#include "localisation/language_ids.h"
#include "pages/wizard_page_set.h"
#include "platform/file_system.h"
#include "platform/headless_display.h"
#include "skin/resource_loader.h"

namespace {

void BM_StartupToFirstPage(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  platform::ScopedFileSystem host(platform::HostFileSystem());
  const fw::CNarrowString folder(KLB_CONTENT_DIR "/480x272/");
  for (auto _ : state) {
    platform::InstallDisplay(std::make_unique<platform::HeadlessDisplay>(
        480, 272, std::vector<platform::ScriptCommand>{}, std::string(), false));
    {
      auto loader = fw::MakeRef<fw::CResourceLoader>();
      if (const platform::Status loaded =
              loader->Load(folder, "Kelbrin.rdb", fw::CResourceDatabase::kDefaultCacheBudget,
                           fw::ShippedLanguageFiles(), "klb_PND.skn", fw::kLanguageEnglish);
          !loaded.ok()) {
        state.SkipWithError(loaded.ToString().c_str());
        break;
      }
      if (loader->Database() == nullptr) state.SkipWithError("Kelbrin.rdb did not open");
      auto window = fw::MakeRef<fw::CMainWindow>();
      window->Create(platform::kNoWindow);
      platform::ShowWindow(window->Handle(), true);
      auto settings = fw::MakeRef<fw::CWizardSettings>();
      fw::CRef<fw::CWizardScreen> page = fw::MakePage(fw::ScreenId::kSplash, *settings);
      page->ShowScreen();
      window->Manager()->Paint();
      if (const char* shot = std::getenv("KLB_STARTUP_SHOT")) {
        const platform::Status written =
            fw::WritePng(*window->Manager()->BackBuffer().Surface(), shot);
        if (!written.ok()) state.SkipWithError(written.ToString().c_str());
      }
      page->CloseScreen();
      page.reset();
      window.reset();
      platform::Message m;
      while (platform::PeekMessage(&m, platform::kNoWindow, 0, 0, true)) {
      }
    }
    platform::InstallDisplay(nullptr);
  }
}
BENCHMARK(BM_StartupToFirstPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  fw::MemoryStart();
  bench::Initialize(&argc, argv, 3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
