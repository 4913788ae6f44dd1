// The display manager: the tree, routing, capture, focus and timers.
// Invalidation and painting are in display_manager_paint.cc.
#include "ui/display_manager.h"

#include <algorithm>
#include <cassert>

#include "platform/ticks.h"
#include "platform/window.h"
#include "ui/layout_view.h"

namespace fw {
namespace {

// Points at the manager built most recently. A destructor clears it only if it still points at
// that manager.
CDisplayManager* g_current = nullptr;

}  // namespace

// timers_ is built from ticks_(), so ticks_ must already be set. A null tick source falls back to
// platform::TickCount.
CDisplayManager::CDisplayManager(CWindowHost* host, TickSource ticks)
    : host_(host),
      ticks_(ticks ? ticks : platform::TickCount),
      timers_(ticks_()),
      worker_period_(timers_.WorkerPeriod()) {
  int32_t width = 0, height = 0;
  host_->ClientSize(&width, &height);
  // Negative client sizes become 0. back_ and second_ always share a size, and SizeChanged
  // recreates both together.
  back_ = CCanvas::Create(std::max(width, 0), std::max(height, 0));
  second_ = CCanvas::Create(std::max(width, 0), std::max(height, 0));
  g_current = this;
  // Input scripts' "press NAME" taps the named widget of the running screen.
  platform::SetNamedPointResolver(FindWidgetCentre);
}

CDisplayManager::~CDisplayManager() {
  if (g_current == this) g_current = nullptr;
}

CDisplayManager* CDisplayManager::Current() { return g_current; }

// New top-level items go to the back. first_top_ is the front, as FrontTopLevel, HitIn and
// OfferClose scan from it.
void CDisplayManager::AddTopLevel(CScreenItem* item) {
  assert(!item->manager_ && "an item is added once");
  item->manager_ = this;
  LinkBefore(item, nullptr, nullptr);
}

// Items of another manager are ignored. Capture, capture stack, timers and focus are cleared
// before unlinking, and releasing may hand the capture to a stacked item.
void CDisplayManager::Remove(CScreenItem* item) {
  if (item->manager_ != this) return;
  if (capture_ == item) {
    ReleasePointer();
  }
  std::erase(capture_stack_, item);
  if (timers_.Remove(item)) UpdatePeriod();
  item->has_timer_ = false;
  if (focus_ == item) focus_ = nullptr;
  Unlink(item);
  item->manager_ = nullptr;
}

// Links `item` into the children of `parent` (top level when null) in front
// of `before` (at the back when null).
void CDisplayManager::LinkBefore(CScreenItem* item, CScreenItem* parent, CScreenItem* before) {
  // References to the parent's or the top-level head and tail let one body update either list.
  CScreenItem*& first = parent ? parent->first_child_ : first_top_;
  CScreenItem*& last = parent ? parent->last_child_ : last_top_;
  item->parent_ = parent;
  item->next_ = before;
  // With no `before`, the item links after the current last one.
  item->previous_ = before ? before->previous_ : last;
  if (item->previous_) {
    item->previous_->next_ = item;
  } else {
    first = item;
  }
  if (before) {
    before->previous_ = item;
  } else {
    last = item;
  }
}

void CDisplayManager::Unlink(CScreenItem* item) {
  CScreenItem*& first = item->parent_ ? item->parent_->first_child_ : first_top_;
  CScreenItem*& last = item->parent_ ? item->parent_->last_child_ : last_top_;
  if (item->previous_) {
    item->previous_->next_ = item->next_;
  } else if (first == item) {
    first = item->next_;
  }
  if (item->next_) {
    item->next_->previous_ = item->previous_;
  } else if (last == item) {
    last = item->previous_;
  }
  // Clearing the links lets Place relink the item at once.
  item->next_ = item->previous_ = item->parent_ = nullptr;
}

CScreenItem* CDisplayManager::FrontTopLevel() const {
  for (CScreenItem* it = first_top_; it; it = it->next_) {
    if (it->visible_) return it;
  }
  return nullptr;
}

void CDisplayManager::AnnounceFront(CScreenItem* old_front) {
  CScreenItem* front = FrontTopLevel();
  if (front == old_front) return;
  if (old_front) old_front->OnEvent(kEventFrontLost, 0);
  if (front) front->OnEvent(kEventFrontGained, 0);
}

void CDisplayManager::Place(CScreenItem* item, CScreenItem* relative, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) {
  assert(item->manager_ == this && "place an item after adding it");
  // The front is remembered first so AnnounceFront can tell whether it changed.
  CScreenItem* old_front = FrontTopLevel();
  CRect next = item->rect_;
  if (flags & kPlaceMove) {
    // A move shifts right and bottom by the same amount, keeping the size. A size is then set from
    // the new left and top: (10, 10, 59, 49) moved to (20, 30) becomes (20, 30, 69, 69).
    next.right += x - next.left;
    next.bottom += y - next.top;
    next.left = x;
    next.top = y;
  }
  if (flags & kPlaceSize) {
    next.right = next.left + width - 1;
    next.bottom = next.top + height - 1;
  }
  const bool moved = next.left != item->rect_.left || next.top != item->rect_.top;
  const bool resized = next.Width() != item->rect_.Width() || next.Height() != item->rect_.Height();
  const uint32_t z = flags & kPlaceZMask;
  const bool changes = z != 0 || moved || resized;

  // The old area is invalidated before the change and the new one after, so both the uncovered and
  // the covered parts repaint.
  if (changes && item->Showing()) Invalidate(item, item->AbsoluteRect());
  if (z != 0) {
    Unlink(item);
    if (z == kPlaceFrontChild) {
      // kPlaceFrontChild makes `relative` the parent and puts the item first among its children,
      // or first at top level when `relative` is null.
      LinkBefore(item, relative, relative ? relative->first_child_ : first_top_);
    } else {
      assert(relative && relative != item &&
             "a relative item is needed to place behind or in front");
      // The item becomes a sibling of `relative`, either before it (in front) or before its next
      // sibling (behind).
      LinkBefore(item, relative->parent_, z == kPlaceInFront ? relative : relative->next_);
    }
  }
  item->rect_ = next;
  if (changes && item->Showing()) Invalidate(item, item->AbsoluteRect());
  // The parameter adds the z flag to the move and size bits, but only for what actually changed.
  item->OnEvent(kEventPlaced,
                static_cast<intptr_t>(z + (moved ? kPlaceMove : 0) + (resized ? kPlaceSize : 0)));
  AnnounceFront(old_front);
}

void CDisplayManager::Show(CScreenItem* item, bool visible) {
  CScreenItem* old_front = FrontTopLevel();
  if (visible) {
    item->visible_ = true;
    Invalidate(item, item->AbsoluteRect());
  } else {
    // What the item uncovers: its area as it showed it.
    Invalidate(item, item->AbsoluteRect());
    item->visible_ = false;
  }
  // Show paints at once, before kEventShown is sent.
  Paint();
  item->OnEvent(kEventShown, 0);
  AnnounceFront(old_front);
}

void CDisplayManager::SetInputAcceptance(CScreenItem* item, bool accepts) {
  item->accepts_input_ = accepts;
  if (item->visible_) Repaint(item);
  item->OnEvent(kEventInputChanged, 0);
}

void CDisplayManager::CapturePointer(CScreenItem* item) {
  // The item is erased from the stack so it appears at most once. The old holder may set keep
  // while handling kEventCaptureLost to get the capture back when the new holder releases. The
  // host capture starts only when nobody held it before.
  if (capture_ == item) return;
  std::erase(capture_stack_, item);
  if (capture_) {
    uint8_t keep = 0;
    capture_->OnEvent(kEventCaptureLost, reinterpret_cast<intptr_t>(&keep));
    if (keep) capture_stack_.push_back(capture_);
  } else {
    host_->BeginPointerCapture();
  }
  capture_ = item;
}

void CDisplayManager::ReleasePointer() {
  // Releasing hands the capture back to the last kept holder, without ending the host capture or
  // sending it an event. The caller is not checked against the holder.
  if (!capture_stack_.empty()) {
    capture_ = capture_stack_.back();
    capture_stack_.pop_back();
    return;
  }
  capture_ = nullptr;
  host_->EndPointerCapture();
}

void CDisplayManager::Deliver(int32_t code, intptr_t parameter) {
  if (code >= kEventLeftDown && code <= kEventRightUp) {
    const auto* record = reinterpret_cast<const CPointerRecord*>(parameter);
    CScreenItem* target = nullptr;
    // A holder that is hidden or refuses input loses its claim, and hit testing decides instead.
    if (capture_ && capture_->visible_ && capture_->accepts_input_) {
      target = capture_;
    } else if (CScreenItem* hit = HitTest(record->x, record->y); hit && hit->accepts_input_) {
      target = hit;
    }
    if (!target) return;
    const CRect r = target->AbsoluteRect();
    // Coordinates become relative to the target's absolute rectangle.
    CPointerRecord local{record->x - r.left, record->y - r.top, record->buttons};
    target->OnEvent(code, reinterpret_cast<intptr_t>(&local));
  } else if ((code >= kEventKeyUp && code <= kEventTick) || code == kEventForward) {
    // Key events, kEventTick and kEventForward go only to the focused item, and are dropped when
    // nothing has focus.
    if (focus_) focus_->OnEvent(code, parameter);
  } else if (code == kEventTimer) {
    if (auto* item = reinterpret_cast<CScreenItem*>(parameter)) item->OnEvent(kEventTimer, 0);
  } else if (code == kEventSizeChanged) {
    SizeChanged();
  }
}

CScreenItem* CDisplayManager::HitIn(CScreenItem* first, int32_t x, int32_t y, int32_t ox,
                                    int32_t oy) const {
  // ox and oy are the parent's absolute origin, since child rectangles are relative to their
  // parent. The search descends only into items that accept input. A visible item that refuses
  // input is still returned, so Deliver drops the event rather than passing it to items behind.
  for (CScreenItem* it = first; it; it = it->next_) {
    if (!it->visible_) continue;
    const CRect r{it->rect_.left + ox, it->rect_.top + oy, it->rect_.right + ox,
                  it->rect_.bottom + oy};
    if (!r.Contains(x, y) || !it->HitTest(x - r.left, y - r.top)) continue;
    if (it->accepts_input_) {
      if (CScreenItem* child = HitIn(it->first_child_, x, y, r.left, r.top)) return child;
    }
    return it;
  }
  return nullptr;
}

CScreenItem* CDisplayManager::HitTest(int32_t x, int32_t y) const {
  return HitIn(first_top_, x, y, 0, 0);
}

bool CDisplayManager::OfferClose() {
  // Only the front-most visible item accepting close is offered it.
  for (CScreenItem* it = first_top_; it; it = it->next_) {
    if (it->visible_ && it->AcceptsClose()) {
      it->OnEvent(kEventClose, 0);
      return true;
    }
  }
  return false;
}

void CDisplayManager::SetFocus(CScreenItem* item) {
  if (focus_ == item) return;
  CScreenItem* old = focus_;
  // Each side is passed the other item: the new one on loss, the old one on gain.
  if (old) old->OnEvent(kEventFocusLost, reinterpret_cast<intptr_t>(item));
  focus_ = item;
  if (item) item->OnEvent(kEventFocusGained, reinterpret_cast<intptr_t>(old));
}

void CDisplayManager::AddTimer(CScreenItem* item, int32_t period) {
  timers_.Add(item, period, ticks_());
  // A null item is allowed. Its due entries arrive in PeriodicStep as kEventTick for the focus.
  if (item) item->has_timer_ = true;
  UpdatePeriod();
}

void CDisplayManager::RemoveTimer(CScreenItem* item) {
  timers_.Remove(item);
  if (item) item->has_timer_ = false;
  UpdatePeriod();
}

void CDisplayManager::UpdatePeriod() {
  const int32_t period = timers_.WorkerPeriod();
  // The host hears only of real changes in period.
  if (period == worker_period_) return;
  worker_period_ = period;
  host_->SetWorkerPeriod(period);
}

void CDisplayManager::PeriodicStep() {
  for (CScreenItem* item : timers_.TakeDue(ticks_())) {
    if (!item) {
      Deliver(kEventTick, 0);
    } else if (timers_.Has(item)) {  // an earlier handler may have removed it
      item->OnEvent(kEventTimer, 0);
    }
  }
}

void CDisplayManager::SizeChanged() {
  // Painting is locked while the back canvas is swapped and top-level items handle the new size.
  LockPaint();
  int32_t width = 0, height = 0;
  host_->ClientSize(&width, &height);
  width = std::max(width, 0);
  height = std::max(height, 0);
  const CSurface* old = back_->Surface();
  if (width != old->Width() || height != old->Height()) {
    CRef<CCanvas> back = CCanvas::Create(width, height);
    // The old pixels are kept. Only the strips outside the old size are filled with 0xFFFF and
    // invalidated. Going from 100x80 to 120x90 gives x 100..119 over the full height, and x 0..99
    // for rows 80..89, so the strips never overlap. When shrinking, both strips are empty and
    // skipped.
    CCanvas::CopyWhole(*back_, *back);
    const CRect right{old->Width(), 0, width - 1, height - 1};
    const CRect bottom{0, old->Height(), std::min(old->Width(), width) - 1, height - 1};
    for (const CRect& strip : {right, bottom}) {
      if (strip.IsEmpty()) continue;
      back->FillRect(strip, 0xFFFF);
      AddToRegion(&invalid_, strip);
    }
    back_ = back;
    second_ = CCanvas::Create(width, height);
  }
  for (CScreenItem* it = first_top_; it;) {
    // next is read first so a handler may relink or remove the item.
    CScreenItem* next = it->next_;
    it->OnEvent(kEventSizeChanged, 0);
    it = next;
  }
  UnlockPaint();
}

}  // namespace fw
