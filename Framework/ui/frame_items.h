// The items of a framed view (private to the framework): the frame with its
// border, the title bar with its close button, and the client.
#pragma once

#include "ui/framed_view.h"

namespace fw {

// The outermost item: paints the border and stands for the view when the display manager offers
// closing, which the view's AcceptsClose decides.
class CFrameItem final : public CScreenItem {
 public:
  CFrameItem(CFramedView* view, uint32_t border_style) : view_(view), style_(border_style) {}
  void Paint(CCanvas& canvas) override;
  void OnEvent(int32_t code, intptr_t parameter) override;
  bool AcceptsClose() override { return view_->AcceptsClose(); }

 private:
  CFramedView* view_;
  // Holds only the border bits of the view flags.
  uint32_t style_;
};

class CCloseButtonItem final : public CScreenItem {
 public:
  // The title bar always places the button at this size.
  static constexpr int32_t kWidth = 16;
  static constexpr int32_t kHeight = 14;

  explicit CCloseButtonItem(CFramedView* view) : view_(view) {}
  void Paint(CCanvas& canvas) override;
  void OnEvent(int32_t code, intptr_t parameter) override;
  // The pressed look needs both a press and the pointer over the button.
  bool HeldDown() const { return pressed_ && inside_; }

 private:
  CFramedView* view_;
  bool pressed_ = false;
  bool inside_ = false;
};

class CTitleBarItem final : public CScreenItem {
 public:
  CTitleBarItem(CFramedView* view, bool draggable, bool close_button);
  void Paint(CCanvas& canvas) override;
  void OnEvent(int32_t code, intptr_t parameter) override;
  CCloseButtonItem* CloseButton() const { return close_.get(); }

 private:
  CFramedView* view_;
  bool draggable_;
  bool dragging_ = false;
  int32_t last_x_ = 0;  // screen point of the last drag step
  int32_t last_y_ = 0;
  // Owns the close button; null when the view has none.
  CRef<CCloseButtonItem> close_;
};

// Hands paint, events and hit testing to the view's virtual hooks, so a view shapes its client by
// overriding those.
class CClientItem final : public CScreenItem {
 public:
  explicit CClientItem(CFramedView* view) : view_(view) {}
  void Paint(CCanvas& canvas) override { view_->PaintClient(canvas); }
  void OnEvent(int32_t code, intptr_t parameter) override { view_->OnClientEvent(code, parameter); }
  bool HitTest(int32_t x, int32_t y) override { return view_->HitTestClient(x, y); }

 private:
  CFramedView* view_;
};

}  // namespace fw
