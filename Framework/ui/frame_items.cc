// The frame, title bar, close button and client items of framed views.
#include "frame_items.h"

#include <algorithm>

#include "graphics/font.h"
#include "ui/skin_access.h"

namespace fw {
namespace {

// Shrinks r by `by` on every side, giving the next border ring inward.
CRect Inset(const CRect& r, int32_t by) {
  return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

// Draws as many one-pixel rings as BorderWidthOf gives for the style, so the paint covers exactly
// the band that LayOut leaves outside the title bar and client; other styles draw nothing.
void CFrameItem::Paint(CCanvas& canvas) {
  const CRect r = LocalRect();
  switch (style_) {
    case kBorderBevel:
      canvas.EdgeBand(r, SystemColour(kLightGray), SystemColour(kBlack), 1);
      canvas.EdgeBand(Inset(r, 1), SystemColour(kWhite), SystemColour(kDarkGray), 1);
      canvas.Outline(Inset(r, 2), SystemColour(kLightGray));
      canvas.Outline(Inset(r, 3), SystemColour(kLightGray));
      break;
    case kBorderLine:
      canvas.Outline(r, SystemColour(kBlack));
      break;
    case kBorderDouble:
      canvas.Outline(r, SystemColour(kBlack));
      canvas.Outline(Inset(r, 1), SystemColour(kBlack));
      break;
    case kBorderSunken:
      canvas.EdgeBand(r, SystemColour(kDarkGray), SystemColour(kWhite), 1);
      canvas.EdgeBand(Inset(r, 1), SystemColour(kBlack), SystemColour(kLightGray), 1);
      break;
    default:
      break;
  }
}

// OfferClose sends kEventClose to a top-level item whose AcceptsClose holds; the frame turns it
// into the view's own Close.
void CFrameItem::OnEvent(int32_t code, intptr_t) {
  if (code == kEventClose) view_->Close();
}

CTitleBarItem::CTitleBarItem(CFramedView* view, bool draggable, bool close_button)
    : view_(view), draggable_(draggable) {
  // Owned here, but the CFramedView constructor places it under the bar; without it close_ stays
  // null.
  if (close_button) close_ = MakeRef<CCloseButtonItem>(view);
}

void CTitleBarItem::Paint(CCanvas& canvas) {
  const CRect r = LocalRect();
  canvas.FillRect(r, SystemColour(kBlue));
  const CNarrowString& title = view_->Title();
  DrawText(canvas, UiFont(1), title.View(), 2, 2, SystemColour(kWhite));
  // The bottom row is repainted in the window background colour, so the blue stops one row short.
  canvas.FillRect(r.left, r.bottom, r.right, r.bottom, SystemColour(kWindowBackground));
}

void CTitleBarItem::OnEvent(int32_t code, intptr_t parameter) {
  CDisplayManager* manager = Manager();
  // A resize pins the close button near the right edge, centred vertically: a 92 by 19 bar gives x
  // = 91 - 17 = 74 and y = (18 - 13) / 2 = 2; max keeps y at 0 on bars under 14 rows.
  if (code == kEventPlaced && (parameter & kPlaceSize) && close_) {
    const int32_t x = (Width() - 1) - 17;
    const int32_t y = std::max(0, (Height() - 1) - 13) / 2;
    manager->Place(close_.get(), nullptr, x, y, CCloseButtonItem::kWidth, CCloseButtonItem::kHeight,
                   kPlaceMove | kPlaceSize);
    return;
  }
  // A bar that is not draggable ignores pointer events, including the bring-to-front below.
  if (!draggable_) return;
  CScreenItem* frame = view_->Frame();
  const auto* record = reinterpret_cast<const CPointerRecord*>(parameter);
  switch (code) {
    case kEventLeftDown:
    case kEventMiddleDown:
    case kEventRightDown:
      // Any button brings the whole frame to the front among its siblings; only the left button
      // starts a drag.
      manager->Place(frame, frame->Parent(), 0, 0, 0, 0, kPlaceFrontChild);
      if (code == kEventLeftDown) {
        const CRect r = AbsoluteRect();
        // The record holds item coordinates here; adding the bar's screen corner gives screen
        // coordinates, which stay steady while the bar moves with each step.
        last_x_ = record->x + r.left;
        last_y_ = record->y + r.top;
        dragging_ = true;
        manager->CapturePointer(this);
      }
      break;
    case kEventPointerMove:
      // Each step shifts the frame by the screen delta: from (20, 15) to (25, 18) moves it by (5,
      // 3).
      if (dragging_ && manager->CaptureHolder() == this) {
        const CRect r = AbsoluteRect();
        const int32_t x = record->x + r.left, y = record->y + r.top;
        const CRect at = frame->Rect();
        view_->Place(nullptr, at.left + x - last_x_, at.top + y - last_y_, 0, 0, kPlaceMove);
        last_x_ = x;
        last_y_ = y;
      }
      break;
    case kEventLeftUp:
      if (dragging_) {
        dragging_ = false;
        // Another item may have taken the capture meanwhile; only our own is released.
        if (manager->CaptureHolder() == this) manager->ReleasePointer();
      }
      break;
    case kEventCaptureLost:
      dragging_ = false;
      break;
    default:
      break;
  }
}

// Swapping the edge colours while held turns the raised bevel sunken: the top-left pixel goes from
// white to black.
void CCloseButtonItem::Paint(CCanvas& canvas) {
  const CRect r = LocalRect();
  const int32_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  const bool down = HeldDown();
  const Colour a = SystemColour(down ? kBlack : kWhite);
  const Colour b = SystemColour(down ? kDarkGray : kLightGray);
  const Colour c = SystemColour(down ? kWhite : kBlack);
  const Colour d = SystemColour(down ? kLightGray : kDarkGray);
  canvas.FillRect(r, SystemColour(kLightGray));
  canvas.Line(x0, y0, x0, y1 - 1, a);
  canvas.Line(x0, y0, x1 - 1, y0, a);
  canvas.Line(x0 + 1, y0 + 1, x0 + 1, y1 - 2, b);
  canvas.Line(x0 + 1, y0 + 1, x1 - 2, y0 + 1, b);
  canvas.Line(x0, y1, x1, y1, c);
  canvas.Line(x1, y0, x1, y1, c);
  canvas.Line(x1 - 1, y0 + 1, x1 - 1, y1 - 1, d);
  canvas.Line(x0 + 1, y1 - 1, x1 - 1, y1 - 1, d);
  const int32_t s = down ? 1 : 0;  // the cross moves with the pressed look
  const Colour cross = SystemColour(kBlack);
  canvas.Line(x0 + 5 + s, y0 + 3 + s, x1 - 4 + s, y1 - 4 + s, cross);
  canvas.Line(x0 + 4 + s, y0 + 3 + s, x1 - 5 + s, y1 - 4 + s, cross);
  canvas.Line(x0 + 5 + s, y1 - 4 + s, x1 - 4 + s, y0 + 3 + s, cross);
  canvas.Line(x0 + 4 + s, y1 - 4 + s, x1 - 5 + s, y0 + 3 + s, cross);
}

void CCloseButtonItem::OnEvent(int32_t code, intptr_t parameter) {
  CDisplayManager* manager = Manager();
  const auto* record = reinterpret_cast<const CPointerRecord*>(parameter);
  const bool was_down = HeldDown();
  switch (code) {
    case kEventLeftDown:
      pressed_ = true;
      inside_ = true;
      manager->CapturePointer(this);
      break;
    case kEventPointerMove:
      // Moving off while pressed shows the released look but keeps the capture, so moving back
      // restores the pressed look.
      if (pressed_) inside_ = LocalRect().Contains(record->x, record->y);
      break;
    case kEventLeftUp: {
      if (!pressed_) break;
      // A click needs the release over the button; state, capture and look are reset before Close
      // runs the view's notifications.
      const bool click = LocalRect().Contains(record->x, record->y);
      pressed_ = inside_ = false;
      if (manager->CaptureHolder() == this) manager->ReleasePointer();
      manager->Repaint(this);
      if (click) view_->Close();
      return;
    }
    case kEventCaptureLost:
      pressed_ = inside_ = false;
      break;
    default:
      return;
  }
  if (HeldDown() != was_down) manager->Repaint(this);
}

}  // namespace fw
