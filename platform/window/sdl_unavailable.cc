// Builds without SDL2: only the headless display exists.
#include "platform/display.h"
#include "platform/script_player.h"

namespace platform {

Result<std::unique_ptr<Display>> CreateScriptedSdlDisplay(int32_t, int32_t,
                                                          std::unique_ptr<ScriptPlayer>) {
  return Status(StatusCode::kUnavailable, "this build has no SDL2 display");
}

Result<std::unique_ptr<Display>> CreateSdlDisplay(int32_t width, int32_t height) {
  return CreateScriptedSdlDisplay(width, height, nullptr);
}

}  // namespace platform
