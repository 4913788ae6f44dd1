/*
 * Wraps a platform window. DeclareClass registers the class once, and Create builds the window,
 * stores the object in its window data and installs FrameworkProcedure. FrameworkProcedure finds
 * the object from that data and hands it each message. WindowProcedure first passes the message to
 * any procedure it replaced, then tracks destruction, enabling, position and size, paints through
 * OnPaint and answers the framework query. Subclasses customise the window through
 * ClassInformation, Cursor, OnCreate, OnSizeOrMove and OnPaint, and a failure to declare or create
 * raises kErrorNotEnoughMemory.
 */
#include "ui/window.h"

#include "core/error.h"

namespace fw {

using namespace platform;

CWindowClassInfo CWindow::ClassInformation() {
  return {0, kStyleCaption | kStyleSystemMenu, 0, u"CWindow"};
}

int32_t CWindow::Cursor() { return kArrowCursor; }

void CWindow::DeclareClass() {
  const CWindowClassInfo info = ClassInformation();
  if (IsWindowClassDeclared(info.class_name)) return;
  if (!DeclareWindowClass({info.class_name, FrameworkProcedure, info.class_style, Cursor()})) {
    RaiseError(kErrorNotEnoughMemory);
  }
}

void CWindow::Create(WindowHandle parent) {
  DeclareClass();
  const CWindowClassInfo info = ClassInformation();
  WindowSpec spec;
  spec.class_name = info.class_name;
  spec.style = info.window_style;
  spec.extended_style = info.extended_style;
  spec.x = x_;
  spec.y = y_;
  spec.width = width_;
  spec.height = height_;
  spec.parent = parent;
  handle_ = CreateWindow(spec);
  if (handle_ == kNoWindow) RaiseError(kErrorNotEnoughMemory);
  parent_ = parent;
  SetWindowData(handle_, this);
  platform::WindowProcedure previous = SetWindowProcedure(handle_, FrameworkProcedure);
  // The replaced procedure is kept only if it is not FrameworkProcedure itself, since calling that
  // from WindowProcedure would loop back here.
  if (previous != FrameworkProcedure) previous_procedure_ = previous;
  enabled_ = true;
  OnCreate();
  // created_ is set only after OnCreate, so position messages during creation do not call
  // OnSizeOrMove. The explicit call after it reports the starting geometry.
  created_ = true;
  OnSizeOrMove();
}

CWindow::~CWindow() {
  if (handle_ != kNoWindow) {
    // The window data is cleared first, so messages sent while the window is destroyed fall
    // through to the default procedure.
    SetWindowData(handle_, nullptr);
    DestroyWindow(handle_);
  }
}

intptr_t CWindow::FrameworkProcedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam) {
  auto* object = static_cast<CWindow*>(GetWindowData(window));
  // After kMsgDestroy, handle_ is kNoWindow, so later messages go to the default procedure.
  if (object && object->handle_ != kNoWindow) {
    intptr_t result = 0;
    if (object->WindowProcedure(message, wparam, lparam, &result)) return result;
  }
  return DefaultWindowProcedure(window, message, wparam, lparam);
}

bool CWindow::WindowProcedure(uint32_t message, uintptr_t wparam, intptr_t lparam,
                              intptr_t* result) {
  bool handled = false;
  if (previous_procedure_) {
    *result = previous_procedure_(handle_, message, wparam, lparam);
    handled = true;
  }
  switch (message) {
    case kMsgDestroy:
      SetWindowData(handle_, nullptr);
      handle_ = parent_ = kNoWindow;
      created_ = false;
      break;
    case kMsgActivate:
      // A nonzero low 16 bits of wparam mean the window became active.
      if (wparam & 0xFFFF) Repaint();
      break;
    case kMsgEnable:
      enabled_ = wparam != 0;
      break;
    case kMsgPaint: {
      PaintContext context;
      if (BeginPaint(handle_, &context)) {
        OnPaint(context);
        EndPaint(&context);
      }
      *result = 0;
      return true;
    }
    case kMsgWindowPosChanged: {
      const auto* position = reinterpret_cast<const WindowPosition*>(lparam);
      bool changed = false;
      // Each flag gates its part, and only a real change of position or size calls OnSizeOrMove.
      if (!(position->flags & kPositionNoMove) && (position->x != x_ || position->y != y_)) {
        x_ = position->x;
        y_ = position->y;
        changed = true;
      }
      if (!(position->flags & kPositionNoSize) &&
          (position->width != width_ || position->height != height_)) {
        width_ = position->width;
        height_ = position->height;
        changed = true;
      }
      if (created_ && changed) OnSizeOrMove();
      break;
    }
    case kMsgFrameworkQuery:
      *result = 1;
      return true;
    default:
      break;
  }
  return handled;
}

void CWindow::OnCreate() {}
void CWindow::OnSizeOrMove() {}
void CWindow::OnPaint(PaintContext&) {}

CRect CWindow::GetClientRect() {
  WindowRect r;
  // Failure gives the empty rectangle 0,0,-1,-1. Otherwise the edges are inclusive, so a width of
  // 100 gives right = x + 99.
  if (!platform::GetClientRect(handle_, &r)) return {0, 0, -1, -1};
  return {r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
}

void CWindow::Repaint() {
  InvalidateWindow(handle_);
  // Marks the whole window for painting and then asks for that update straight away.
  UpdateWindow(handle_);
}

}  // namespace fw
