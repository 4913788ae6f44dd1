// gallery: one screen of every widget kind, styled by a skin.
//
//   gallery [SKIN]
//
// SKIN is a loose skin file (default: the sample skin for 480 x 272, the size
// the gallery is laid out for). The screen shows in an SDL window, or headless with CEDEV_DISPLAY,
// CEDEV_INPUT and CEDEV_SCREENSHOTS (see the window layer); the system close
// ends it.
#include <cstdio>
#include <string>

#include "core/block_memory.h"
#include "gallery_screen.h"

int main(int argc, char** argv) {
  fw::MemoryStart();
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: gallery [SKIN]\n");
    return 2;
  }
  const std::string skin = argc == 2 ? argv[1] : KLB_ASSETS_DIR "/skins/480x272/klb_PND.skn";
  return fw::gallery::RunGallery(skin);
}
