/*
 * Implements a display with no window: presents are only counted, and input comes from a
 * ScriptPlayer stepped on each pump, whose shots write the current frame as PNG with stride equal
 * to the width.
 */
#include "platform/headless_display.h"

namespace platform {

HeadlessDisplay::HeadlessDisplay(int32_t width, int32_t height, std::vector<ScriptCommand> script,
                                 std::string shot_folder, bool close_at_end)
    : Display(width, height), player_(std::move(script), std::move(shot_folder), close_at_end) {}

HeadlessDisplay::HeadlessDisplay(int32_t width, int32_t height, ScriptPlayer player)
    : Display(width, height), player_(std::move(player)) {}

void HeadlessDisplay::Present(int32_t, int32_t, int32_t, int32_t) { ++presents_; }

int32_t HeadlessDisplay::PumpInput(InputSink& sink, bool idle) {
  return player_.Step(sink, idle, [this](const std::string& path) {
    return WriteFramePng(path, frame(), width(), height(), width());
  });
}

}  // namespace platform
