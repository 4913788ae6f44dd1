// Builds without SDL2: only the headless display exists.
#include "platform/display.h"
#include "platform/script_player.h"

namespace platform {

std::unique_ptr<Display> CreateScriptedSdlDisplay(int32_t, int32_t, std::string* why,
                                                  std::unique_ptr<ScriptPlayer>) {
  *why = "this build has no SDL2 display";
  return nullptr;
}

std::unique_ptr<Display> CreateSdlDisplay(int32_t width, int32_t height, std::string* why) {
  return CreateScriptedSdlDisplay(width, height, why, nullptr);
}

}  // namespace platform
