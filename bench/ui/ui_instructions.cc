// The gallery on a headless display: one full-screen repaint and the repaint
// of one pressed button, each in its own function, for instruction counts
// under callgrind (see instructions.sh). Each is run twice; the first run
// warms the caches.
#include <cstdio>

#include "core/block_memory.h"
#include "gallery_screen.h"
#include "installer/main_window.h"
#include "platform/headless_display.h"

namespace fw::bench {

// What a full repaint covers: every item paints its visible part, the
// background is filled, and the window copies the back buffer to the screen.
__attribute__((noinline)) void CountFullRepaint(CDisplayManager& manager, CScreenItem* screen) {
  manager.Invalidate(screen, {0, 0, 479, 271});
  manager.Paint();
}

// Pressing a button repaints it in its pushed look and presents that part.
__attribute__((noinline)) void CountPressedButton(CDisplayManager& manager, int32_t x, int32_t y) {
  CPointerRecord record{x, y, kButtonLeft};
  manager.Deliver(kEventLeftDown, reinterpret_cast<intptr_t>(&record));
}

void Release(CDisplayManager& manager) {
  CPointerRecord record{0, 0, 0};  // outside: no click
  manager.Deliver(kEventLeftUp, reinterpret_cast<intptr_t>(&record));
}

}  // namespace fw::bench

int main() {
  using namespace fw;
  MemoryStart();
  auto* display = new platform::HeadlessDisplay(480, 272, {}, "", false);
  platform::InstallDisplay(std::unique_ptr<platform::Display>(display));
  std::string why;
  CRef<CSkin> skin = gallery::LoadSkinFile(KLB_ASSETS_DIR "/skins/480x272/klb_PND.skn", &why);
  if (!skin) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  auto window = MakeRef<CMainWindow>();
  window->Create(platform::kNoWindow);
  platform::ShowWindow(window->Handle(), true);
  CRef<CLayoutView> screen = gallery::MakeGalleryScreen();
  screen->Place(nullptr, 0, 0, 480, 272, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  screen->Show(true);
  int32_t x = 0, y = 0;
  if (!FindWidgetCentre("NEXT_BUTTON", &x, &y)) return 1;

  CDisplayManager& manager = *window->Manager();
  for (int i = 0; i < 2; ++i) bench::CountFullRepaint(manager, screen->Frame());
  for (int i = 0; i < 2; ++i) {
    bench::CountPressedButton(manager, x, y);
    bench::Release(manager);
  }
  const bool shown = display->frame()[0] != 0;
  screen.reset();
  window.reset();
  return shown ? 0 : 1;
}
