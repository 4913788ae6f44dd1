// Plays an input script (input_script.h) into a display's input, for the
// headless display and for an SDL window driven like it.
//
// One input step runs each time the user-interface thread becomes idle, so a
// step's messages, and the painting they cause, are done before the next
// step starts; "shot" therefore always sees the screen as the previous steps
// left it. "tap" and "key" take two steps (press, release). "press" waits
// until its widget is on the screen, for at most the press timeout (10 s),
// looking again whenever the thread is idle, so a script can follow pages
// that come and go by themselves. When the script ends without "quit" - or
// when there is none - the system close command follows once (unless asked
// not to), so a scripted run always comes to an end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/input_script.h"

namespace platform {

// Writes the current screen as a PNG at `path`.
using ShotWriter = std::function<Status(const std::string& path)>;

class ScriptPlayer {
 public:
  static constexpr std::chrono::milliseconds kPressTimeout{10000};

  // Shots go to `shot_folder` (none: they are only counted).
  ScriptPlayer(std::vector<ScriptCommand> script, std::string shot_folder, bool close_at_end);

  // What Display::PumpInput returns: runs the next step when `idle`.
  int32_t Step(InputSink& sink, bool idle, const ShotWriter& shot);

  void SetResolver(NamedPointResolver resolver) { resolver_ = std::move(resolver); }
  void SetPressTimeout(std::chrono::milliseconds timeout) { press_timeout_ = timeout; }

  // Shots taken, and what went wrong while running the script
  // ("line N: ..."), for tests and reports.
  int32_t shots() const { return shots_; }
  const std::vector<std::string>& problems() const { return problems_; }
  bool finished() const { return next_ >= script_.size() && !close_pending_ && pending_.empty(); }

 private:
  void Problem(const ScriptCommand& command, std::string_view what);
  void TakeShot(const ScriptCommand& command, const ShotWriter& shot);

  std::vector<ScriptCommand> script_;
  std::string shot_folder_;
  NamedPointResolver resolver_;
  size_t next_ = 0;
  std::vector<InputEvent> pending_;  // second halves of taps and keys
  bool close_pending_;               // the close that ends the run
  bool waiting_ = false;
  std::chrono::steady_clock::time_point wait_until_;
  std::chrono::milliseconds press_timeout_ = kPressTimeout;
  bool pressing_ = false;  // a press is waiting for its widget
  std::chrono::steady_clock::time_point press_until_;
  int32_t shots_ = 0;
  std::vector<std::string> problems_;
};

// The script of CEDEV_INPUT and the shot folder of CEDEV_SCREENSHOTS, or null
// without CEDEV_INPUT. A script that does not read is reported on standard
// error and gives no input.
std::unique_ptr<ScriptPlayer> ScriptFromEnvironment();
// The same, failing with the reason when the script cannot be read or has a
// bad line.
Result<std::unique_ptr<ScriptPlayer>> ReadScriptFromEnvironment();

}  // namespace platform
