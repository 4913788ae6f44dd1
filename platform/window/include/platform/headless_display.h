// The headless display: frames stay in memory, input comes from a script
// (script_player.h says how it runs).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input_script.h"
#include "platform/script_player.h"

namespace platform {

class HeadlessDisplay final : public Display {
 public:
  // Shots go to `shot_folder` (none: they are only counted). Without
  // `close_at_end` the input simply stops when the script ends.
  HeadlessDisplay(int32_t width, int32_t height, std::vector<ScriptCommand> script,
                  std::string shot_folder, bool close_at_end = true);
  HeadlessDisplay(int32_t width, int32_t height, ScriptPlayer player);

  void Present(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t PumpInput(InputSink& sink, bool idle) override;
  const char* name() const override { return "headless"; }

  void SetResolver(NamedPointResolver resolver) override {
    player_.SetResolver(std::move(resolver));
  }
  // How long "press" waits for its widget.
  void SetPressTimeout(std::chrono::milliseconds timeout) { player_.SetPressTimeout(timeout); }

  // Presentations so far, shots taken, and what went wrong while running the
  // script ("line N: ..."), for tests and reports.
  int64_t presents() const { return presents_; }
  int32_t shots() const { return player_.shots(); }
  const std::vector<std::string>& problems() const { return player_.problems(); }
  std::vector<std::string> ScriptProblems() const override { return player_.problems(); }
  bool finished() const { return player_.finished(); }

 private:
  ScriptPlayer player_;
  int64_t presents_ = 0;
};

// Writes a width x height 5-6-5 frame (`stride` pixels a row) as an 8-bit RGB
// PNG, each component widened by repeating its top bits. Fails with the
// system's reason when the file cannot be created, else kIoError, `path` as
// the file.
Status WriteFramePng(const std::string& path, const uint16_t* pixels, int32_t width, int32_t height,
                     int32_t stride);

}  // namespace platform
