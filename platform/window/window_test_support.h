// A window procedure that records what it receives, for the window layer's
// tests.
#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace platform::test {

struct Received {
  WindowHandle window;
  uint32_t id;
  uintptr_t wparam;
  intptr_t lparam;
  friend bool operator==(const Received&, const Received&) = default;
};

inline std::mutex g_received_mutex;
inline std::vector<Received> g_received;

inline std::vector<Received> TakeReceived() {
  std::lock_guard lock(g_received_mutex);
  return std::exchange(g_received, {});
}

// Records every message except paints (validated by the default) and
// destruction; a system close ends the message loop.
inline intptr_t RecordingProcedure(WindowHandle window, uint32_t id, uintptr_t wparam,
                                   intptr_t lparam) {
  if (id == kMsgPaint || id == kMsgDestroy)
    return DefaultWindowProcedure(window, id, wparam, lparam);
  {
    std::lock_guard lock(g_received_mutex);
    g_received.push_back({window, id, wparam, lparam});
  }
  if (id == kMsgSysCommand) PostQuitMessage(0);
  return static_cast<intptr_t>(id) + 1000;
}

inline const std::u16string kRecordingClass = u"RecordingWindow";

inline WindowHandle MakeWindow(int32_t x, int32_t y, int32_t w, int32_t h, bool visible = true) {
  DeclareWindowClass({kRecordingClass, RecordingProcedure});
  WindowSpec spec;
  spec.class_name = kRecordingClass;
  spec.x = x, spec.y = y, spec.width = w, spec.height = h;
  spec.style = visible ? kStyleVisible : 0;
  return CreateWindow(spec);
}

// Installs a headless display with `script` for the calling thread; the
// input stops at the end of the script.
inline HeadlessDisplay* UseHeadless(int32_t w, int32_t h, const char* script = "") {
  auto commands = ParseInputScript(script);
  if (!commands.ok()) std::abort();  // a test's own script is wrong
  auto display = std::make_unique<HeadlessDisplay>(w, h, std::move(*commands), "", false);
  HeadlessDisplay* raw = display.get();
  InstallDisplay(std::move(display));
  return raw;
}

// Dispatches until the queue is empty; true when the quit was among it.
inline bool PumpAll() {
  Message m;
  bool quit = false;
  while (PeekMessage(&m, kNoWindow, 0, 0, true)) {
    if (m.id == kMsgQuit) quit = true;
    DispatchMessage(m);
  }
  return quit;
}

}  // namespace platform::test
