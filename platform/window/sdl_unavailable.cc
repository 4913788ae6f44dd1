// Builds without SDL2: only the headless display exists.
#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> CreateSdlDisplay(int32_t, int32_t, std::string* why) {
  *why = "this build has no SDL2 display";
  return nullptr;
}

}  // namespace platform
