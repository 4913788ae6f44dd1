// The framework window: a system window of the window layer driven by a
// C++ object through virtual operations.
//
// Create declares the class (once per process), creates the window, points
// its user data at this object and installs the framework procedure, which
// hands every message to WindowProcedure while the window exists. The object
// destroys its window when it dies. User-interface thread only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "graphics/colour.h"
#include "platform/window.h"

namespace fw {

// The first private message number plus 7: answered with 1.
inline constexpr uint32_t kMsgFrameworkQuery = platform::kMsgPrivate + 7;

struct CWindowClassInfo {
  uint32_t class_style = 0;
  uint32_t window_style = 0;
  uint32_t extended_style = 0;
  std::u16string class_name;
};

class CWindow : public CRefObject {
 public:
  CWindow() = default;

  // Slot 1: class style 0, window style 0x00C80000 (caption and system
  // menu), class name "CWindow".
  virtual CWindowClassInfo ClassInformation();
  // Slot 2: the system arrow cursor.
  virtual int32_t Cursor();
  // Slot 3: true when handled, with the result in *result. The base passes
  // the message to the procedure it replaced first (that counts as handled),
  // then tracks destruction, activation (repaints), enabling, painting
  // (BeginPaint, OnPaint, EndPaint), position changes and answers
  // kMsgFrameworkQuery.
  virtual bool WindowProcedure(uint32_t message, uintptr_t wparam, intptr_t lparam,
                               intptr_t* result);
  // Slot 4: after creation.
  virtual void OnCreate();
  // Slot 5: the position or size changed (and once after creation).
  virtual void OnSizeOrMove();
  // Slot 6: paint into the window.
  virtual void OnPaint(platform::PaintContext& context);
  // Slot 7: creates the window; a class that cannot be declared or a window
  // that cannot be made ends the program (not-enough-memory error).
  virtual void Create(platform::WindowHandle parent);
  // Slot 8: the client rectangle, inclusive.
  virtual CRect GetClientRect();

  // Marks the window for painting and paints it at once.
  void Repaint();

  platform::WindowHandle Handle() const { return handle_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Enabled() const { return enabled_; }
  bool Created() const { return created_; }

 protected:
  ~CWindow() override;

 private:
  static intptr_t FrameworkProcedure(platform::WindowHandle window, uint32_t message,
                                     uintptr_t wparam, intptr_t lparam);
  void DeclareClass();

  platform::WindowHandle handle_ = platform::kNoWindow;
  platform::WindowHandle parent_ = platform::kNoWindow;
  platform::WindowProcedure previous_procedure_ = nullptr;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 10;
  int32_t height_ = 10;
  bool enabled_ = false;
  bool created_ = false;
};

}  // namespace fw
