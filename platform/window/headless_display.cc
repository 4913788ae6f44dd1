#include "platform/headless_display.h"

#include <cstdio>

namespace platform {
namespace {

// How often a waiting press looks for its widget while nothing happens.
constexpr int64_t kPressPollMs = 20;

}  // namespace

HeadlessDisplay::HeadlessDisplay(int32_t width, int32_t height, std::vector<ScriptCommand> script,
                                 std::string shot_folder, bool close_at_end)
    : Display(width, height),
      script_(std::move(script)),
      shot_folder_(std::move(shot_folder)),
      close_pending_(close_at_end) {}

void HeadlessDisplay::Present(int32_t, int32_t, int32_t, int32_t) { ++presents_; }

void HeadlessDisplay::Problem(const ScriptCommand& command, std::string_view what) {
  std::string text = "line " + std::to_string(command.line) + ": " + std::string(what);
  std::fprintf(stderr, "input script: %s\n", text.c_str());
  problems_.push_back(std::move(text));
}

void HeadlessDisplay::TakeShot(const ScriptCommand& command) {
  ++shots_;
  if (shot_folder_.empty()) return;
  std::string why;
  const std::string path = shot_folder_ + "/" + command.name + ".png";
  if (!WriteFramePng(path, frame(), width(), height(), width(), &why)) Problem(command, why);
}

int32_t HeadlessDisplay::PumpInput(InputSink& sink, bool idle) {
  if (!idle) return -1;
  if (!pending_.empty()) {
    InputEvent event = pending_.front();
    pending_.erase(pending_.begin());
    sink.Input(event);
    return 0;
  }
  if (waiting_) {
    auto now = std::chrono::steady_clock::now();
    if (now < wait_until_) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(wait_until_ - now).count();
      return static_cast<int32_t>(left);
    }
    waiting_ = false;
  }
  while (next_ < script_.size()) {
    const ScriptCommand& command = script_[next_++];
    InputEvent event;
    event.x = command.x;
    event.y = command.y;
    switch (command.kind) {
      case ScriptCommand::kTap:
      case ScriptCommand::kPress: {
        if (command.kind == ScriptCommand::kPress &&
            (!resolver_ || !resolver_(command.name, &event.x, &event.y))) {
          const auto now = std::chrono::steady_clock::now();
          if (!pressing_) {
            pressing_ = true;
            press_until_ = now + press_timeout_;
          }
          if (now < press_until_) {
            // Looked for again at the next idle pump, or after a short while.
            --next_;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(press_until_ - now).count();
            return static_cast<int32_t>(std::min<int64_t>(left, kPressPollMs));
          }
          pressing_ = false;
          Problem(command, "press: no widget named \"" + command.name + "\" on the screen");
          continue;
        }
        pressing_ = false;
        event.kind = InputEvent::kPointerDown;
        sink.Input(event);
        event.kind = InputEvent::kPointerUp;
        pending_.push_back(event);
        return 0;
      }
      case ScriptCommand::kDown:
      case ScriptCommand::kMove:
      case ScriptCommand::kUp:
        event.kind = command.kind == ScriptCommand::kDown   ? InputEvent::kPointerDown
                     : command.kind == ScriptCommand::kMove ? InputEvent::kPointerMove
                                                            : InputEvent::kPointerUp;
        sink.Input(event);
        return 0;
      case ScriptCommand::kKey:
        event.kind = InputEvent::kKeyDown;
        event.code = command.value;
        sink.Input(event);
        event.kind = InputEvent::kKeyUp;
        pending_.push_back(event);
        return 0;
      case ScriptCommand::kWait:
        waiting_ = true;
        wait_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(command.value);
        return command.value;
      case ScriptCommand::kShot:
        TakeShot(command);
        continue;
      case ScriptCommand::kQuit:
        close_pending_ = false;
        event.kind = InputEvent::kClose;
        sink.Input(event);
        return 0;
    }
  }
  if (close_pending_) {
    close_pending_ = false;
    InputEvent event;
    event.kind = InputEvent::kClose;
    sink.Input(event);
    return 0;
  }
  return -1;
}

}  // namespace platform
