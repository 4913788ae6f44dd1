// The host interface: how the framework reaches the system window that
// shows it. The main window implements it.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "graphics/colour.h"

namespace fw {

// What a query of the host answers: a number, or a text for the codes that
// name folders.
struct CHostAnswer {
  intptr_t value = 0;
  CNarrowString text;
};

class CWindowHost {
 public:
  // Slot 0: the client width and height.
  virtual void ClientSize(int32_t* width, int32_t* height) = 0;
  // Slot 1: the client area without a title bar, when one is shown.
  virtual CRect UsableRect() = 0;
  // Slot 2: copy the back buffer to the display.
  virtual void Redraw() = 0;
  // Slots 3 and 4: capture the system pointer, and stop.
  virtual void BeginPointerCapture() = 0;
  virtual void EndPointerCapture() = 0;
  // Slot 5: the display-update worker's period in milliseconds.
  virtual void SetWorkerPeriod(int32_t milliseconds) = 0;
  // Slot 6: a query or command by code (codes defined by the host).
  virtual CHostAnswer Query(int32_t code, intptr_t value) = 0;
  // Slot 7: wait for one system message, translate and dispatch it; false
  // when it was the quit.
  virtual bool DispatchOne() = 0;
  // Slot 8: dispatch every pending system message; false when the quit was
  // met.
  virtual bool DispatchPending() = 0;

 protected:
  ~CWindowHost() = default;
};

}  // namespace fw
