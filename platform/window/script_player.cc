/*
 * Plays a parsed input script into an InputSink as InputEvents, one step each time the display
 * pumps input while the thread is idle. Each Step call sends at most one event and returns how
 * long the caller may wait before calling again: 0 for at once, a number of milliseconds, or -1
 * for no limit. Between calls the player keeps its place in the script, releases still to be sent,
 * a wait deadline, a deadline for retrying a press, and whether a close is still owed. Shots are
 * written through a callback, and problems are printed and kept without stopping the script. Two
 * functions build a player from CEDEV_INPUT and CEDEV_SCREENSHOTS.
 */
#include "platform/script_player.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// How often a waiting press looks for its widget while nothing happens.
constexpr int64_t kPressPollMs = 20;

// An unset variable and an empty one both give "".
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// With close_at_end set, a close event follows the last command unless a quit command has already
// sent one.
ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> script, std::string shot_folder,
                           bool close_at_end)
    : script_(std::move(script)),
      shot_folder_(std::move(shot_folder)),
      close_pending_(close_at_end) {}

// Problems are recorded and play goes on with the next command.
void ScriptPlayer::Problem(const ScriptCommand& command, std::string_view what) {
  std::string text = "line " + std::to_string(command.line) + ": " + std::string(what);
  std::fprintf(stderr, "input script: %s\n", text.c_str());
  problems_.push_back(std::move(text));
}

void ScriptPlayer::TakeShot(const ScriptCommand& command, const ShotWriter& shot) {
  // Every shot command is counted, even when no folder is set and no file is written.
  ++shots_;
  if (shot_folder_.empty()) return;
  const Status written = shot(shot_folder_ + "/" + command.name + ".png");
  if (!written.ok()) Problem(command, written.ToString());
}

int32_t ScriptPlayer::Step(InputSink& sink, bool idle, const ShotWriter& shot) {
  // While the thread is busy, nothing is sent and no timer is asked for.
  if (!idle) return -1;
  // A release queued by tap, press or key goes out on the next idle step, so the press and its
  // release arrive in separate pumps.
  if (!pending_.empty()) {
    InputEvent event = pending_.front();
    pending_.erase(pending_.begin());
    sink.Input(event);
    return 0;
  }
  if (waiting_) {
    auto now = std::chrono::steady_clock::now();
    if (now < wait_until_) {
      // Rounded up so the caller does not wake early; for example, 0.3 ms left gives 1.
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
        // A press first asks the resolver for the named widget's point. While it is not found, the
        // same command is retried until press_timeout_ after the first try, and a problem is
        // recorded once that time is up.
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
            // For example, 500 ms left gives 20, so the widget is looked for again within
            // kPressPollMs.
            return static_cast<int32_t>(std::min<int64_t>(left, kPressPollMs));
          }
          pressing_ = false;
          Problem(command, "press: no widget named \"" + command.name + "\" on the screen");
          // After a failed press, play goes on with the next command within the same call.
          continue;
        }
        // Cleared so the next press gets a deadline of its own.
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
      // A wait of 0 sets a deadline that has already passed, so the next step goes straight on.
      case ScriptCommand::kWait:
        waiting_ = true;
        wait_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(command.value);
        return command.value;
      case ScriptCommand::kShot:
        TakeShot(command, shot);
        // A shot sends no event, so play goes on to the next command.
        continue;
      case ScriptCommand::kQuit:
        // Cancels the close at the end, so only one close is sent.
        close_pending_ = false;
        event.kind = InputEvent::kClose;
        sink.Input(event);
        return 0;
    }
  }
  // After the last command, one close is sent when it is still owed; every later call returns -1.
  if (close_pending_) {
    close_pending_ = false;
    InputEvent event;
    event.kind = InputEvent::kClose;
    sink.Input(event);
    return 0;
  }
  return -1;
}

Result<std::unique_ptr<ScriptPlayer>> ReadScriptFromEnvironment() {
  const std::string input = Environment("CEDEV_INPUT");
  // No variable gives an empty pointer, not an error. A missing file or a bad script gives an
  // error whose context names the file.
  if (input.empty()) return std::unique_ptr<ScriptPlayer>();
  // Read in binary mode, so carriage returns stay in the text and ParseInputScript removes them.
  std::ifstream file(input, std::ios::binary);
  if (!file.is_open())
    return Status::FromErrno(errno, "input script " + input + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return Status(StatusCode::kIoError, "input script " + input + ": cannot be read");
  auto script = ParseInputScript(text.str());
  if (!script.ok()) return script.status().WithContext("input script " + input);
  return std::make_unique<ScriptPlayer>(std::move(*script), Environment("CEDEV_SCREENSHOTS"), true);
}

// Leaves out an empty pointer when no script is named. When reading or parsing fails, it prints
// the reason and returns a player with no commands that still closes at the end, so the program
// ends once idle.
std::unique_ptr<ScriptPlayer> ScriptFromEnvironment() {
  auto script = ReadScriptFromEnvironment();
  if (script.ok()) return std::move(*script);
  std::fprintf(stderr, "%s; no input is given\n", script.status().message().c_str());
  return std::make_unique<ScriptPlayer>(std::vector<ScriptCommand>(),
                                        Environment("CEDEV_SCREENSHOTS"), true);
}

}  // namespace platform
