/*
 * Runs the installer's full-screen window and hands its system messages to the display manager as
 * framework events: keys, characters converted to the installer charset, wheel turns, pointer
 * records, worker ticks and close requests. OnCreate builds state in a fixed order: it clears the
 * flags, covers the screen, reads the client size, starts the tick worker, creates the manager,
 * then paints and goes topmost. Painting copies the manager's back buffer, and copies only the
 * changed area right after a Redraw. Query answers host codes from the flag bytes, the companion
 * window and two fixed folder names. The two dispatch methods pump messages and re-post a quit so
 * that outer loops end too.
 */
#include "installer/main_window.h"

#include "localisation/installer_charset.h"
#include "localisation/language_manager.h"
#include "ui/events.h"

namespace fw {

using namespace platform;

namespace {

// Each byte is mapped on its own through the installer charset, so the result has one character
// per input byte.
std::u16string WideOf(const CNarrowString& text) {
  std::u16string wide;
  for (char c : text.View()) wide.push_back(InstallerCharToUnicode(static_cast<uint8_t>(c)));
  return wide;
}

// Returns -1 for any non-pointer message, which WindowProcedure uses to skip pointer delivery.
int32_t PointerEvent(uint32_t message) {
  switch (message) {
    case kMsgPointerMove:
      return kEventPointerMove;
    case kMsgLeftDown:
      return kEventLeftDown;
    case kMsgLeftUp:
      return kEventLeftUp;
    case kMsgRightDown:
      return kEventRightDown;
    case kMsgRightUp:
      return kEventRightUp;
    case kMsgMiddleDown:
      return kEventMiddleDown;
    case kMsgMiddleUp:
      return kEventMiddleUp;
    default:
      return -1;
  }
}

}  // namespace

// Each key-state flag maps to its own button bit; any other flags are dropped.
uint32_t ButtonStateOf(uintptr_t key_state) {
  uint32_t buttons = 0;
  if (key_state & kKeyStateControl) buttons |= kButtonControl;
  if (key_state & kKeyStateLeft) buttons |= kButtonLeft;
  if (key_state & kKeyStateMiddle) buttons |= kButtonMiddle;
  if (key_state & kKeyStateRight) buttons |= kButtonRight;
  if (key_state & kKeyStateShift) buttons |= kButtonShift;
  return buttons;
}

CMainWindow::~CMainWindow() {
  // Destroyed while still whole, so the window's end runs its usual course.
  if (Handle() != kNoWindow) DestroyWindow(Handle());
  // With a live handle, the destroy message has already stopped the worker, so Stop is reached
  // twice.
  if (worker_) worker_->Stop();
}

CWindowClassInfo CMainWindow::ClassInformation() {
  return {0, kStylePopup, 0, u"KelbrinApplicationWindow"};
}

void CMainWindow::ReadClientSize() {
  const CRect client = GetClientRect();
  width_ = client.Width();
  height_ = client.Height();
}

void CMainWindow::OnCreate() {
  CWindow::OnCreate();
  // The window icon is a resource of the program file on the device; the
  // host has no such resources, so there is none to set.
  if (CLanguageManager* language = CLanguageManager::Current()) {
    // No title is set when there is no current language manager.
    SetWindowTitle(Handle(), WideOf(language->Text("applicationName")));
  }
  for (uint8_t& flag : flags_) flag = 0;
  word_ = 0;
  extra_.reset();
  // Covers the screen without changing z-order; going topmost waits until the manager exists.
  SetWindowPosition(Handle(), ZPlace::kTop, 0, 0, ScreenWidth(), ScreenHeight(), kPositionNoZOrder);
  ReadClientSize();
  // The worker posts ticks to this window every 500 ms. A tick that arrives before the manager is
  // created is ignored, because the tick case checks manager_.
  worker_ = MakeRef<CDisplayWorker>(true);
  worker_->Start(Handle(), 500);
  manager_ = MakeRef<CDisplayManager>(static_cast<CWindowHost*>(this));
  Repaint();
  SetWindowPosition(Handle(), ZPlace::kTopMost, 0, 0, 0, 0, kPositionNoMove | kPositionNoSize);
}

void CMainWindow::OnSizeOrMove() {
  CWindow::OnSizeOrMove();
  ReadClientSize();
  // The size is read first so that the manager, when it handles the event, gets the new
  // ClientSize.
  if (manager_) manager_->Deliver(kEventSizeChanged, 0);
}

void CMainWindow::OnPaint(PaintContext& context) {
  if (!manager_) return;
  const CSurface* back = manager_->BackBuffer().Surface();
  CRect area = manager_->TakeUpdateRect();
  // The whole buffer is copied unless Redraw asked for a partial copy and the manager has a
  // non-empty update rectangle. Clearing the flag makes the next system-caused paint copy
  // everything.
  if (!partial_redraw_ || area.IsEmpty()) area = back->Bounds();
  partial_redraw_ = false;
  // A failed copy (a hidden window) changes nothing; there is nothing to do
  // about it.
  context.CopyPixels(area.left, area.top, area.Width(), area.Height(), back->Pixels(),
                     back->Stride(), area.left, area.top);
}

bool CMainWindow::WindowProcedure(uint32_t message, uintptr_t wparam, intptr_t lparam,
                                  intptr_t* result) {
  // The base procedure runs for every message. Its result is returned, except for destroy and for
  // close commands, which answer on their own.
  const bool handled = CWindow::WindowProcedure(message, wparam, lparam, result);
  switch (message) {
    case kMsgDestroy:
      if (worker_) worker_->Stop();
      PostQuitMessage(0);
      *result = 1;
      return true;
    case kMsgKeyDown:
    case kMsgKeyUp:
      if (manager_) {
        manager_->Deliver(message == kMsgKeyDown ? kEventKeyDown : kEventKeyUp,
                          static_cast<intptr_t>(wparam));
      }
      return handled;
    case kMsgChar:
      if (manager_) {
        const int code = UnicodeToInstallerChar(static_cast<char32_t>(wparam));
        // Characters with no installer-charset code (a negative result) are dropped.
        if (code >= 0) manager_->Deliver(kEventCharacter, code);
      }
      return handled;
    case kMsgSysCommand:
      // Only the close command is intercepted, and the manager decides whether to close.
      if (wparam != kSysCommandClose) return handled;
      if (manager_) manager_->OfferClose();
      *result = 0;
      return true;
    case kMsgWheel:
      // The high word is read as signed, so 0xFF88 in the top 16 bits gives -120.
      if (manager_) manager_->Deliver(kEventWheel, static_cast<int16_t>(wparam >> 16));
      return handled;
    case kMsgTick:
      if (manager_) manager_->PeriodicStep();
      if (worker_) worker_->TickHandled();
      return handled;
    case kMsgBringToFront:
      if (wparam == 1) {
        SetForegroundWindow(Handle());
        if (manager_ && manager_->Focus()) manager_->Focus()->OnEvent(kEventBroughtToFront, 0);
      }
      return handled;
    default:
      break;
  }
  const int32_t pointer = PointerEvent(message);
  if (pointer >= 0 && manager_) {
    // The record lives on the stack; its address is valid only during Deliver.
    CPointerRecord record{PointX(lparam), PointY(lparam), ButtonStateOf(wparam)};
    manager_->Deliver(pointer, reinterpret_cast<intptr_t>(&record));
  }
  return handled;
}

void CMainWindow::ClientSize(int32_t* width, int32_t* height) {
  *width = width_;
  *height = height_;
}

// Right and bottom are inclusive; a 480x272 client gives 0,0,479,271, or a top of 26 when flag
// byte 1 is set.
CRect CMainWindow::UsableRect() { return {0, flags_[1] ? 26 : 0, width_ - 1, height_ - 1}; }

void CMainWindow::Redraw() {
  partial_redraw_ = true;
  Repaint();
}

void CMainWindow::BeginPointerCapture() { SetCapture(Handle()); }
void CMainWindow::EndPointerCapture() { ReleaseCapture(); }
void CMainWindow::SetWorkerPeriod(int32_t milliseconds) {
  if (worker_) worker_->SetPeriod(milliseconds);
}

CHostAnswer CMainWindow::Query(int32_t code, intptr_t value) {
  switch (code) {
    case kQueryFirstFlag:
      return {flags_[0], {}};
    case 1:
    case 4:
    case 8:
      return {};
    case kQuerySecondFlag:
      return {flags_[1], {}};
    case kQueryShowCompanion:
      if (companion_) {
        ShowWindow(companion_->Handle(), value != 0, false);
        // The shown state goes into flag byte 1, which shifts the usable rectangle. Without a
        // companion, nothing changes.
        flags_[1] = static_cast<uint8_t>(value);
      }
      return {};
    case kQueryMapFolder:
      return {0, "OrvNav_Maps"};
    case kQueryZero:
      return {};
    case kQueryToggleVisible:
      ShowWindow(Handle(), !IsWindowVisible(Handle()), false);
      SetForegroundWindow(Handle());
      return {};
    case kQueryPoiFolder:
      return {0, "OrvNav_POIs"};
    default:
      // Codes that are not known are answered empty and also posted back to this window as
      // kMsgUnknownQuery.
      PostMessage(Handle(), kMsgUnknownQuery, 0, 0);
      return {};
  }
}

bool CMainWindow::DispatchOne() {
  Message message;
  // GetMessage fails on a quit. Re-posting it lets every enclosing loop see the quit and end as
  // well.
  if (!GetMessage(&message)) {
    // Left for the loops further out, which must end too.
    PostQuitMessage(static_cast<int32_t>(message.wparam));
    return false;
  }
  DispatchMessage(message);
  return true;
}

bool CMainWindow::DispatchPending() {
  Message message;
  // Drains queued messages for all windows. A quit stops the drain and is re-posted for the outer
  // loops.
  while (PeekMessage(&message, kNoWindow, 0, 0, true)) {
    if (message.id == kMsgQuit) {
      PostQuitMessage(static_cast<int32_t>(message.wparam));
      return false;
    }
    DispatchMessage(message);
  }
  return true;
}

}  // namespace fw
