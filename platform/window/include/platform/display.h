// The display contract: the device screen as a 16-bit frame, "show this
// rectangle", and input coming back.
//
// A display owns the screen frame (16-bit 5-6-5 pixels, rows top to bottom)
// that windows paint into through the window layer. Two backends implement
// it: an SDL2 window (sdl) and frames in memory with a scripted input
// (headless). One display serves the process; the window layer calls it from
// the thread that owns it (its user-interface thread), except Wake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

struct InputEvent {
  enum Kind {
    kPointerDown,  // x, y, button
    kPointerUp,    // x, y, button
    kPointerMove,  // x, y
    kWheel,        // code: the delta, kWheelNotch a notch away from the user
    kKeyDown,      // code: virtual key
    kKeyUp,        // code: virtual key
    kCharacter,    // code: Unicode code point of a typed character
    kClose,        // the system close command
  };
  enum Button { kLeft, kMiddle, kRight };

  Kind kind = kPointerMove;
  int32_t x = 0;  // screen coordinates
  int32_t y = 0;
  Button button = kLeft;
  int32_t code = 0;
  bool shift = false;
  bool control = false;
};

// Where the display hands its input.
class InputSink {
 public:
  virtual void Input(const InputEvent& event) = 0;

 protected:
  ~InputSink() = default;
};

// Finds the screen centre of a named widget for a script's "press"; false
// when there is none of that name. Called on the user-interface thread.
using NamedPointResolver = std::function<bool(std::string_view name, int32_t* x, int32_t* y)>;

class ScriptPlayer;

class Display {
 public:
  virtual ~Display() = default;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The screen frame: width() x height() pixels, width() per row.
  uint16_t* frame() { return frame_.get(); }
  const uint16_t* frame() const { return frame_.get(); }

  // Shows the part (x, y, width, height) of the frame, already clipped to it.
  virtual void Present(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

  // Hands input that is ready to `sink`. `idle` says that the user-interface
  // thread has nothing left to do, so scripted input may go on. Returns how
  // many milliseconds may pass before more input can come without a wake-up
  // (0: call again at once; -1: not before a Wake or a new event).
  virtual int32_t PumpInput(InputSink& sink, bool idle) = 0;

  // Backends whose input arrives as system events block here until an event
  // or a Wake comes, at most `timeout_ms` (-1: no limit), and return true.
  // Backends without such events return false at once; the window layer then
  // waits on its own.
  virtual bool WaitForInput(int32_t timeout_ms) {
    (void)timeout_ms;
    return false;
  }
  // Ends a WaitForInput early. Thread-safe.
  virtual void Wake() {}

  // Whether some window holds the pointer capture.
  virtual void SetPointerCapture(bool captured) { (void)captured; }
  // Whether any top-level window is visible.
  virtual void SetVisible(bool visible) { (void)visible; }
  // Asks for the display's window to come to the front.
  virtual void Raise() {}
  // How a scripted display finds named widgets; others ignore it.
  virtual void SetResolver(NamedPointResolver resolver) { (void)resolver; }
  // What went wrong so far while playing the input script ("line N: ..."):
  // none without a script.
  virtual std::vector<std::string> ScriptProblems() const { return {}; }

  // "sdl" or "headless".
  virtual const char* name() const = 0;

 protected:
  Display(int32_t width, int32_t height);

 private:
  int32_t width_;
  int32_t height_;
  std::unique_ptr<uint16_t[]> frame_;
};

// The display CEDEV_DISPLAY names ("sdl" or "headless"); without it, sdl when
// a display is available and SDL starts, else headless. Either takes its
// script from CEDEV_INPUT and writes shots to CEDEV_SCREENSHOTS (an SDL
// window's shots are read back from what it renders).
// Problems (a script that does not read, an unknown name, sdl asked for but
// not available) are written to standard error; the result is then headless.
std::unique_ptr<Display> CreateDisplayFromEnvironment(int32_t width, int32_t height);

// The same choice for programs that are no use without their input: fails
// with the reason when CEDEV_DISPLAY names no display, when sdl is asked for
// and cannot start, when the display would be headless without an input
// script (it would show nothing and end at once), and when the script cannot
// be read or has a bad line. Nothing is written to standard error.
Result<std::unique_ptr<Display>> OpenDisplayFromEnvironment(int32_t width, int32_t height);

// The SDL2 display. Fails with kUnavailable and SDL's reason when SDL cannot
// start, finds no screen, or is not built in.
Result<std::unique_ptr<Display>> CreateSdlDisplay(int32_t width, int32_t height);
// The same, driven by `script` (may be null) as well as by its user.
Result<std::unique_ptr<Display>> CreateScriptedSdlDisplay(int32_t width, int32_t height,
                                                          std::unique_ptr<ScriptPlayer> script);

}  // namespace platform
