// The display base and the choice of backend from the environment.
#include "platform/display.h"

#include <cerrno>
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

// The script CEDEV_INPUT names (none: an empty script); fails when it
// cannot be read or has a bad line.
Status ReadScript(std::vector<ScriptCommand>* script) {
  const std::string input = Environment("CEDEV_INPUT");
  if (input.empty()) return Status::Ok();
  std::ifstream file(input, std::ios::binary);
  if (!file.is_open()) return Status::FromErrno(errno, "input script " + input + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return Status(StatusCode::kIoError, "input script " + input + ": cannot be read");
  std::string error;
  if (!ParseInputScript(text.str(), script, &error)) {
    return Status(StatusCode::kInvalidArgument, "input script " + input + ": " + error);
  }
  return Status::Ok();
}

std::unique_ptr<Display> CreateHeadless(int32_t width, int32_t height) {
  std::vector<ScriptCommand> script;
  const Status read = ReadScript(&script);
  if (!read.ok()) std::fprintf(stderr, "%s; no input is given\n", read.message().c_str());
  return std::make_unique<HeadlessDisplay>(width, height, std::move(script),
                                           Environment("CEDEV_SCREENSHOTS"));
}

bool HaveScreen() { return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty(); }

}  // namespace

Result<std::unique_ptr<Display>> OpenDisplayFromEnvironment(int32_t width, int32_t height) {
  const std::string wanted = Environment("CEDEV_DISPLAY");
  if (!wanted.empty() && wanted != "sdl" && wanted != "headless") {
    return Status(StatusCode::kInvalidArgument, "CEDEV_DISPLAY=" + wanted + " is not a display (sdl, headless)");
  }
  std::string sdl_failure;
  if (wanted == "sdl" || (wanted.empty() && HaveScreen())) {
    if (auto display = CreateSdlDisplay(width, height, &sdl_failure)) return display;
    if (wanted == "sdl") return Status(StatusCode::kUnavailable, "the sdl display cannot start: " + sdl_failure);
  }
  if (Environment("CEDEV_INPUT").empty()) {
    return Status(StatusCode::kUnavailable,
                  wanted == "headless" ? "a headless display without an input script (CEDEV_INPUT) shows nothing"
                  : !sdl_failure.empty()
                      ? "no display (" + sdl_failure + ") and no input script (CEDEV_INPUT)"
                      : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no input script "
                        "(CEDEV_DISPLAY=headless CEDEV_INPUT=FILE runs one)");
  }
  std::vector<ScriptCommand> script;
  if (Status read = ReadScript(&script); !read.ok()) return read;
  return std::unique_ptr<Display>(std::make_unique<HeadlessDisplay>(width, height, std::move(script),
                                                                    Environment("CEDEV_SCREENSHOTS")));
}

std::unique_ptr<Display> CreateDisplayFromEnvironment(int32_t width, int32_t height) {
  const std::string wanted = Environment("CEDEV_DISPLAY");
  if (wanted == "headless") return CreateHeadless(width, height);
  if (wanted.empty() || wanted == "sdl") {
    if (wanted == "sdl" || HaveScreen()) {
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
