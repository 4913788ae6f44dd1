/*
 * Builds a framed view from screen items of the current display manager: a frame that draws the
 * border, an optional title bar holding an optional close button, and a client laid out inside the
 * frame. Each item joins the tree at top level and is then moved under its parent with
 * kPlaceFrontChild; the frame stays hidden until Show. Place clamps the frame to the minimums and
 * lays the children out again, and Close sends two notifications through Notify, each to the view
 * and then its owner.
 */
#include "ui/framed_view.h"

#include <algorithm>
#include <cassert>

#include "frame_items.h"
#include "ui/skin_access.h"

namespace fw {

// Ring count of each border style, matching what CFrameItem::Paint draws; any other style gets 0.
int32_t BorderWidthOf(uint32_t style) {
  switch (style & kBorderMask) {
    case kBorderBevel:
      return 4;
    case kBorderLine:
      return 1;
    case kBorderDouble:
    case kBorderSunken:
      return 2;
    default:
      return 0;
  }
}

// Minimums leave at least one client pixel: bevel with a 19-row title bar gives 2*4+1 = 9 by 9+19
// = 28. min_width_ and min_height_ read border_ and title_height_, so those must be declared
// before them.
CFramedView::CFramedView(uint32_t flags, int32_t min_width, int32_t min_height)
    : manager_(CDisplayManager::Current()),
      flags_(flags),
      border_(BorderWidthOf(flags)),
      title_height_(flags & kViewTitleBar ? TitleBarHeight() : 0),
      min_width_(std::max(2 * border_ + 1, min_width)),
      min_height_(std::max(2 * border_ + 1 + title_height_, min_height)) {
  assert(manager_ && "a framed view needs the display manager");
  frame_ = MakeRef<CFrameItem>(this, flags & kBorderMask);
  if (flags & kViewTitleBar) {
    title_bar_ = MakeRef<CTitleBarItem>(this, (flags & kViewDraggable) != 0,
                                        (flags & kViewCloseButton) != 0);
  }
  client_ = MakeRef<CClientItem>(this);

  manager_->AddTopLevel(frame_.get());
  if (title_bar_) manager_->AddTopLevel(title_bar_.get());
  manager_->AddTopLevel(client_.get());
  if (title_bar_) manager_->Place(title_bar_.get(), frame_.get(), 0, 0, 0, 0, kPlaceFrontChild);
  manager_->Place(client_.get(), frame_.get(), 0, 0, 0, 0, kPlaceFrontChild);
  if (CCloseButtonItem* close = title_bar_ ? title_bar_->CloseButton() : nullptr) {
    manager_->AddTopLevel(close);
    manager_->Place(close, title_bar_.get(), 0, 0, 0, 0, kPlaceFrontChild);
    manager_->Show(close, true);
  }
  if (title_bar_) manager_->Show(title_bar_.get(), true);
  manager_->Show(client_.get(), true);
  // Starts at 100 by 50, a frame rect of (0, 0, 99, 49).
  manager_->Place(frame_.get(), nullptr, 0, 0, 100, 50, kPlaceMove | kPlaceSize);
  LayOut();
}

CFramedView::~CFramedView() {
  manager_->Show(frame_.get(), false);
  CScreenItem* close = title_bar_ ? title_bar_->CloseButton() : nullptr;
  // Children go before their parents; Remove also clears any capture, timer or focus they hold.
  for (CScreenItem* item :
       {close, static_cast<CScreenItem*>(client_.get()),
        static_cast<CScreenItem*>(title_bar_.get()), static_cast<CScreenItem*>(frame_.get())}) {
    if (item) manager_->Remove(item);
  }
}

// Example: a 100 by 50 bevel frame with a 19-row title bar puts the bar at (4, 4) sized 92 by 19
// and the client at (4, 23) sized 92 by 23.
void CFramedView::LayOut() {
  const int32_t width = frame_->Width(), height = frame_->Height();
  if (title_bar_) {
    manager_->Place(title_bar_.get(), nullptr, border_, border_, width - 2 * border_, title_height_,
                    kPlaceMove | kPlaceSize);
  }
  manager_->Place(client_.get(), nullptr, border_, border_ + title_height_, width - 2 * border_,
                  height - 2 * border_ - title_height_, kPlaceMove | kPlaceSize);
}

void CFramedView::Place(CScreenItem* relative, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint32_t flags) {
  // The lock makes the frame move and the relayout paint once, at the unlock.
  manager_->LockPaint();
  manager_->Place(frame_.get(), relative, x, y, std::max(width, min_width_),
                  std::max(height, min_height_), flags);
  LayOut();
  manager_->UnlockPaint();
}

void CFramedView::Show(bool visible) { manager_->Show(frame_.get(), visible); }
bool CFramedView::Visible() const { return frame_->Visible(); }

void CFramedView::CapturePointer() { manager_->CapturePointer(client_.get()); }

// Releases only the client's own capture, so a drag held by the title bar keeps its capture.
void CFramedView::ReleasePointer() {
  if (manager_->CaptureHolder() == client_.get()) manager_->ReleasePointer();
}

bool CFramedView::HoldsCapture() const { return manager_->CaptureHolder() == client_.get(); }

void CFramedView::Notify(int32_t code, intptr_t parameter, bool pass_on) {
  CRef<CFramedView> keep(this);  // a handler may drop the last other reference
  // OnNotify may clear this to keep the notification from the owner.
  uint8_t pass = 1;
  OnNotify(code, parameter, &pass);
  if (pass_on && pass && owner_) owner_->OnOwnedNotify(this, code, parameter);
}

void CFramedView::Repaint() { manager_->Repaint(client_.get()); }

void CFramedView::SetTitle(const CNarrowString& title) {
  title_ = title;
  if (title_bar_) manager_->Repaint(title_bar_.get());
}

CScreenItem* CFramedView::Frame() const { return frame_.get(); }
CScreenItem* CFramedView::TitleBar() const { return title_bar_.get(); }
CScreenItem* CFramedView::Client() const { return client_.get(); }
CRect CFramedView::ClientRect() const { return client_->LocalRect(); }

void CFramedView::OnNotify(int32_t, intptr_t, uint8_t*) {}
void CFramedView::OnOwnedNotify(CFramedView*, int32_t, intptr_t) {}
void CFramedView::PaintClient(CCanvas&) {}
void CFramedView::OnClientEvent(int32_t, intptr_t) {}
// By default the client takes every point inside it.
bool CFramedView::HitTestClient(int32_t, int32_t) { return true; }
bool CFramedView::AcceptsClose() { return (flags_ & kViewCloseButton) != 0; }

void CFramedView::Close() {
  // Kept alive across both notifications, whose handlers may drop other references.
  CRef<CFramedView> keep(this);
  Notify(kEventCloseButton, 0, true);
  if (hide_on_close_) Show(false);
  Notify(kEventClose, 0, true);
}

}  // namespace fw
