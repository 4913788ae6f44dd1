// The display base and the choice of backend from the environment.
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>

#include "platform/headless_display.h"
#include "platform/script_player.h"

namespace platform {

Display::Display(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      frame_(new uint16_t[static_cast<size_t>(width) * static_cast<size_t>(height)]()) {}

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::unique_ptr<Display> CreateHeadless(int32_t width, int32_t height) {
  std::unique_ptr<ScriptPlayer> script = ScriptFromEnvironment();
  std::vector<ScriptCommand> none;
  if (!script) return std::make_unique<HeadlessDisplay>(width, height, std::move(none), "");
  return std::make_unique<HeadlessDisplay>(width, height, std::move(*script));
}

}  // namespace

std::unique_ptr<Display> CreateDisplayFromEnvironment(int32_t width, int32_t height) {
  const std::string wanted = Environment("CEDEV_DISPLAY");
  if (wanted == "headless") return CreateHeadless(width, height);
  if (wanted.empty() || wanted == "sdl") {
    const bool have_screen =
        !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
    if (wanted == "sdl" || have_screen) {
      std::string why;
      if (auto display = CreateScriptedSdlDisplay(width, height, &why, ScriptFromEnvironment())) return display;
      if (wanted == "sdl") std::fprintf(stderr, "display sdl: %s; running headless\n", why.c_str());
    }
    return CreateHeadless(width, height);
  }
  std::fprintf(stderr, "CEDEV_DISPLAY=%s: not a display (sdl, headless); running headless\n",
               wanted.c_str());
  return CreateHeadless(width, height);
}

}  // namespace platform
