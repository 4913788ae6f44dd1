// The headless display's input script: one command a line.
//
//   tap X Y      press and release the pointer at screen (X, Y)
//   down X Y     press the pointer
//   move X Y     move it
//   up X Y       release it
//   key CODE     press and release virtual key CODE (decimal or 0x hex, < 256)
//   wait MS      let MS milliseconds pass (decimal, at most 600000)
//   shot NAME    write the current screen as NAME.png
//   press NAME   tap the centre of the named widget of the current screen,
//                waiting (up to 10 s) until the screen shows it
//   quit         the system close command
//
// Blank lines and lines starting with # are skipped; blanks and tabs separate
// words; a carriage return at a line end is ignored. Coordinates are decimal,
// -32768 to 32767. NAME is 1 to 64 letters, digits, '_', '-' or '.', not
// starting with '.', so a shot never leaves its folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

struct ScriptCommand {
  enum Kind { kTap, kDown, kMove, kUp, kKey, kWait, kShot, kPress, kQuit };
  Kind kind = kQuit;
  int32_t x = 0;
  int32_t y = 0;
  int32_t value = 0;  // key code or milliseconds
  std::string name;   // shot or press
  int32_t line = 0;   // 1-based line of the script
  friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

// Reads a whole script. Fails with kInvalidArgument, "line N: why", at the
// first line that is not a command.
Result<std::vector<ScriptCommand>> ParseInputScript(std::string_view text);

}  // namespace platform
