// The installer's one system window: a full-screen pop-up of class
// "KelbrinApplicationWindow" that carries the display manager, turns system
// messages into framework events, copies the back buffer to the screen when
// it paints, and is the framework's host.
//
// Create it (CWindow::Create) on the user-interface thread; on creation it
// covers the screen, starts its display-update worker (synchronised, 500 ms)
// and makes the display manager. Destroying the window stops the worker and
// posts the quit with code 0.
#pragma once

#include <cstdint>

#include "ui/display_manager.h"
#include "ui/display_worker.h"
#include "ui/window.h"
#include "ui/window_host.h"

namespace fw {

// Posted to the main window for host queries it does not know.
inline constexpr uint32_t kMsgUnknownQuery = platform::kMsgPrivate + 20;
// With first parameter 1: come to the front.
inline constexpr uint32_t kMsgBringToFront = platform::kMsgPrivate + 127;

// The host query codes.
enum HostQuery : int32_t {
  kQueryFirstFlag = 0,
  kQuerySecondFlag = 2,
  kQueryShowCompanion = 3,
  kQueryMapFolder = 5,
  kQueryZero = 6,
  kQueryToggleVisible = 9,
  kQueryPoiFolder = 10,
};

// The button-state word of a pointer record from a pointer message's
// key-state flags.
uint32_t ButtonStateOf(uintptr_t key_state);

class CMainWindow : public CWindow, public CWindowHost {
 public:
  CMainWindow() = default;

  CWindowClassInfo ClassInformation() override;
  bool WindowProcedure(uint32_t message, uintptr_t wparam, intptr_t lparam,
                       intptr_t* result) override;
  void OnCreate() override;
  void OnSizeOrMove() override;
  void OnPaint(platform::PaintContext& context) override;

  // CWindowHost.
  void ClientSize(int32_t* width, int32_t* height) override;
  CRect UsableRect() override;
  void Redraw() override;
  void BeginPointerCapture() override;
  void EndPointerCapture() override;
  void SetWorkerPeriod(int32_t milliseconds) override;
  CHostAnswer Query(int32_t code, intptr_t value) override;
  bool DispatchOne() override;
  bool DispatchPending() override;

  CDisplayManager* Manager() const { return manager_.get(); }
  CDisplayWorker* Worker() const { return worker_.get(); }
  // The flag bytes 0 and 1 (query codes 0 and 2; byte 1 also moves the
  // usable rectangle down to row 26).
  void SetFlag(int32_t index, uint8_t value) { flags_[index] = value; }
  uint8_t Flag(int32_t index) const { return flags_[index]; }
  // The window that query code 3 shows and hides.
  void SetCompanion(CWindow* companion) { companion_ = companion; }

 protected:
  ~CMainWindow() override;

 private:
  void ReadClientSize();

  CRef<CDisplayWorker> worker_;
  CRef<CDisplayManager> manager_;
  int32_t width_ = -1;
  int32_t height_ = -1;
  uint8_t flags_[4] = {};
  CRef<CWindow> companion_;
  CRef<CRefObject> extra_;
  uint32_t word_ = 0;
  // Set while a redraw asked for: the paint then copies only what the display
  // manager painted since the last one.
  bool partial_redraw_ = false;
};

}  // namespace fw
