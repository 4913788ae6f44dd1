// The display base and the choice of backend from the environment.
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>

#include "platform/headless_display.h"
#include "platform/script_player.h"

namespace platform {

// Sizes are widened to size_t before multiplying, so width*height cannot overflow int32. The
// value-initialising new[] starts the frame all zero.
Display::Display(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      frame_(new uint16_t[static_cast<size_t>(width) * static_cast<size_t>(height)]()) {}

namespace {

// An unset variable reads as an empty string, so unset and empty are treated alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A screen is assumed only when DISPLAY or WAYLAND_DISPLAY is non-empty.
bool HaveScreen() {
  return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

// Without a script from the environment, the display gets an empty command list and an empty shot
// folder.
std::unique_ptr<Display> CreateHeadless(int32_t width, int32_t height) {
  std::unique_ptr<ScriptPlayer> script = ScriptFromEnvironment();
  std::vector<ScriptCommand> none;
  if (!script) return std::make_unique<HeadlessDisplay>(width, height, std::move(none), "");
  return std::make_unique<HeadlessDisplay>(width, height, std::move(*script));
}

}  // namespace

// The strict form. An unknown CEDEV_DISPLAY, an unreadable script or a forced sdl that fails are
// all errors. With no setting and a screen, SDL is tried first, and its failure falls through to
// headless. Headless then still needs CEDEV_INPUT, and each refusal names its cause.
Result<std::unique_ptr<Display>> OpenDisplayFromEnvironment(int32_t width, int32_t height) {
  const std::string wanted = Environment("CEDEV_DISPLAY");
  if (!wanted.empty() && wanted != "sdl" && wanted != "headless") {
    return Status(StatusCode::kInvalidArgument,
                  "CEDEV_DISPLAY=" + wanted + " is not a display (sdl, headless)");
  }
  std::string sdl_failure;
  if (wanted == "sdl" || (wanted.empty() && HaveScreen())) {
    auto script = ReadScriptFromEnvironment();
    // A bad script stops here, before any display is tried.
    if (!script.ok()) return script.status();
    auto display = CreateScriptedSdlDisplay(width, height, std::move(*script));
    if (display.ok()) return display;
    sdl_failure = display.status().message();
    if (wanted == "sdl")
      return Status(StatusCode::kUnavailable, "the sdl display cannot start: " + sdl_failure);
  }
  if (Environment("CEDEV_INPUT").empty()) {
    return Status(
        StatusCode::kUnavailable,
        wanted == "headless"
            ? "a headless display without an input script (CEDEV_INPUT) shows nothing"
        : !sdl_failure.empty()
            ? "no display (" + sdl_failure + ") and no input script (CEDEV_INPUT)"
            : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no input script "
              "(CEDEV_DISPLAY=headless CEDEV_INPUT=FILE runs one)");
  }
  // The script is read again for headless, and **script unwraps both the Result and the value
  // inside it.
  auto script = ReadScriptFromEnvironment();
  if (!script.ok()) return script.status();
  return std::unique_ptr<Display>(
      std::make_unique<HeadlessDisplay>(width, height, std::move(**script)));
}

// The lenient form, which always returns a display. An sdl that cannot start and an unknown
// CEDEV_DISPLAY both fall back to headless. A note goes to stderr only when sdl was asked for or
// the value is unknown; a guessed sdl that fails falls back silently.
std::unique_ptr<Display> CreateDisplayFromEnvironment(int32_t width, int32_t height) {
  const std::string wanted = Environment("CEDEV_DISPLAY");
  if (wanted == "headless") return CreateHeadless(width, height);
  if (wanted.empty() || wanted == "sdl") {
    if (wanted == "sdl" || HaveScreen()) {
      auto display = CreateScriptedSdlDisplay(width, height, ScriptFromEnvironment());
      if (display.ok()) return std::move(*display);
      if (wanted == "sdl") {
        std::fprintf(stderr, "display sdl: %s; running headless\n",
                     display.status().message().c_str());
      }
    }
    return CreateHeadless(width, height);
  }
  std::fprintf(stderr, "CEDEV_DISPLAY=%s: not a display (sdl, headless); running headless\n",
               wanted.c_str());
  return CreateHeadless(width, height);
}

}  // namespace platform
