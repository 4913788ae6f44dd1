// The headless display: frames stay in memory, input comes from a script.
//
// The script runs one input step each time the user-interface thread becomes
// idle (its queue is empty), so a step's messages, and the painting they
// cause, are done before the next step starts; "shot" therefore always sees
// the screen as the previous steps left it. "tap" and "key" take two steps
// (press, release). "press" waits until its widget is on the screen, for at
// most the press timeout (10 s), so a script can follow pages that come and
// go by themselves; the widget is looked for again whenever the
// user-interface thread is idle. When the script ends without "quit" - or
// when there is none - the system close command follows once, so a
// scripted run always comes to an end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/input_script.h"

namespace platform {

// Finds the screen centre of a named widget for "press"; false when there is
// none of that name. Called on the user-interface thread.
using NamedPointResolver = std::function<bool(std::string_view name, int32_t* x, int32_t* y)>;

class HeadlessDisplay final : public Display {
 public:
  // Shots go to `shot_folder` (none: they are only counted). Without
  // `close_at_end` the input simply stops when the script ends.
  HeadlessDisplay(int32_t width, int32_t height, std::vector<ScriptCommand> script,
                  std::string shot_folder, bool close_at_end = true);

  void Present(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t PumpInput(InputSink& sink, bool idle) override;
  const char* name() const override { return "headless"; }

  void SetResolver(NamedPointResolver resolver) { resolver_ = std::move(resolver); }
  // How long "press" waits for its widget.
  void SetPressTimeout(std::chrono::milliseconds timeout) { press_timeout_ = timeout; }
  static constexpr std::chrono::milliseconds kPressTimeout{10000};

  // Presentations so far, shots taken, and what went wrong while running the
  // script ("line N: ..."), for tests and reports.
  int64_t presents() const { return presents_; }
  int32_t shots() const { return shots_; }
  const std::vector<std::string>& problems() const { return problems_; }
  bool finished() const { return next_ >= script_.size() && !close_pending_ && pending_.empty(); }

 private:
  void Problem(const ScriptCommand& command, std::string_view what);
  void TakeShot(const ScriptCommand& command);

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
  int64_t presents_ = 0;
  int32_t shots_ = 0;
  std::vector<std::string> problems_;
};

// Writes a width x height 5-6-5 frame (`stride` pixels a row) as an 8-bit RGB
// PNG, each component widened by repeating its top bits. False with `why`.
bool WriteFramePng(const std::string& path, const uint16_t* pixels, int32_t width, int32_t height,
                   int32_t stride, std::string* why);

}  // namespace platform
