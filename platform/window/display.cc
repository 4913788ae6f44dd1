// The display base and the choice of backend from the environment.
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless_display.h"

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
  std::vector<ScriptCommand> script;
  const std::string input = Environment("CEDEV_INPUT");
  if (!input.empty()) {
    std::ifstream file(input, std::ios::binary);
    std::stringstream text;
    if (file.is_open()) text << file.rdbuf();
    std::string error;
    if (!file.is_open() || file.bad()) {
      std::fprintf(stderr, "input script %s: cannot be read\n", input.c_str());
    } else if (!ParseInputScript(text.str(), &script, &error)) {
      std::fprintf(stderr, "input script %s: %s; no input is given\n", input.c_str(),
                   error.c_str());
    }
  }
  return std::make_unique<HeadlessDisplay>(width, height, std::move(script),
                                           Environment("CEDEV_SCREENSHOTS"));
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
      if (auto display = CreateSdlDisplay(width, height, &why)) return display;
      if (wanted == "sdl") std::fprintf(stderr, "display sdl: %s; running headless\n", why.c_str());
    }
    return CreateHeadless(width, height);
  }
  std::fprintf(stderr, "CEDEV_DISPLAY=%s: not a display (sdl, headless); running headless\n",
               wanted.c_str());
  return CreateHeadless(width, height);
}

}  // namespace platform
