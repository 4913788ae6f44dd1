// The display manager: the z-ordered tree of screen items, input routing,
// the capture stack, focus, timers, invalidation and painting into an
// off-screen back buffer that the host copies to the display.
//
// One display manager exists per process (Current()); it lives on the
// user-interface thread. Items are borrowed: see screen_item.h.
//
// Painting: invalidated screen areas collect in the invalid region (after
// removing what visible opaque items in front already hide). Paint hands
// each invalid piece to the front-most visible item over it - to its visible
// children first - so every item paints only what nothing in front of it
// covers; a transparent item takes a piece without hiding it from the items
// behind. Pieces no item takes are filled white. Items paint back to front
// through a second surface, from which only their pending pieces reach the
// back buffer; the host is then asked to redraw.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"
#include "graphics/canvas.h"
#include "ui/events.h"
#include "ui/region.h"
#include "ui/screen_item.h"
#include "ui/timer_table.h"
#include "ui/window_host.h"

namespace fw {

class CDisplayManager : public CRefObject {
 public:
  using TickSource = uint32_t (*)();

  // A manager for `host` (borrowed, outlives the manager) with surfaces of
  // the host's client size; becomes Current() and answers input scripts'
  // "press NAME" (FindWidgetCentre). `ticks` is the millisecond counter the
  // timers read.
  explicit CDisplayManager(CWindowHost* host, TickSource ticks = nullptr);

  static CDisplayManager* Current();

  CWindowHost* Host() const { return host_; }
  CCanvas& BackBuffer() const { return *back_; }

  // The tree.
  void AddTopLevel(CScreenItem* item);
  // Takes the item out of the capture stack (or releases the capture it
  // holds), its timers, the focus and the tree.
  void Remove(CScreenItem* item);
  // Moves the item in z-order (flags bits 0-1, relative to `relative`),
  // moves it to (x, y) (kPlaceMove) and resizes it (kPlaceSize); invalidates
  // the old and new areas when showing, sends kEventPlaced with the change
  // flags, and kEventFrontLost/Gained when the front-most visible top-level
  // item changed.
  void Place(CScreenItem* item, CScreenItem* relative, int32_t x, int32_t y, int32_t width,
             int32_t height, uint32_t flags);
  void Show(CScreenItem* item, bool visible);
  void SetInputAcceptance(CScreenItem* item, bool accepts);
  CScreenItem* FirstTopLevel() const { return first_top_; }
  // The front-most visible top-level item, or null.
  CScreenItem* FrontTopLevel() const;

  // Pointer capture with the capture stack (event kEventCaptureLost).
  void CapturePointer(CScreenItem* item);
  void ReleasePointer();
  CScreenItem* CaptureHolder() const { return capture_; }
  const std::vector<CScreenItem*>& CaptureStack() const { return capture_stack_; }

  // Queues the part of `rect` (screen coordinates) that the item could show
  // for painting; nothing when the item or an ancestor is invisible.
  void Invalidate(CScreenItem* item, const CRect& rect);
  // Invalidates the item's whole area and paints.
  void Repaint(CScreenItem* item);
  void Paint();
  void LockPaint() { ++paint_lock_; }
  // The unlock that reaches 0 paints.
  void UnlockPaint();
  const CRectList& InvalidRegion() const { return invalid_; }
  // The union of what was painted since the last call; empty when nothing.
  CRect TakeUpdateRect();

  // Routes an event: pointer events (the record in screen coordinates) to
  // the capture holder or the hit item, keys, ticks and kEventForward to the
  // focus item, kEventTimer to the item given as parameter, and
  // kEventSizeChanged to every top-level item after resizing the surfaces.
  // Others are dropped.
  void Deliver(int32_t code, intptr_t parameter);
  // The deepest visible item at the screen point whose hit test answers,
  // searching children only of items that accept input; null for none.
  CScreenItem* HitTest(int32_t x, int32_t y) const;
  // Offers kEventClose to the front-most visible top-level item that accepts
  // closing; false when none does.
  bool OfferClose();

  void SetFocus(CScreenItem* item);
  CScreenItem* Focus() const { return focus_; }

  // Timers (kEventTimer to the item; the default entry sends kEventTick to
  // the focus item). Every change may change the worker period, which the
  // host then gets.
  void AddTimer(CScreenItem* item, int32_t period);
  void RemoveTimer(CScreenItem* item);
  int32_t WorkerPeriod() const { return worker_period_; }
  void PeriodicStep();

 protected:
  ~CDisplayManager() override;

 private:
  void Unlink(CScreenItem* item);
  void LinkBefore(CScreenItem* item, CScreenItem* parent, CScreenItem* before);
  void UpdatePeriod();
  void SizeChanged();
  void AnnounceFront(CScreenItem* old_front);
  void Distribute(CScreenItem* item, int32_t ox, int32_t oy, CRectList* uncovered);
  void PaintItems(CScreenItem* first_back, int32_t ox, int32_t oy, bool* painted);
  CScreenItem* HitIn(CScreenItem* first, int32_t x, int32_t y, int32_t ox, int32_t oy) const;

  CWindowHost* host_;
  TickSource ticks_;
  CRef<CCanvas> back_;
  CRef<CCanvas> second_;
  CRectList background_;
  CRectList invalid_;
  int32_t paint_lock_ = 0;
  bool painting_ = false;
  CTimerTable timers_;
  int32_t worker_period_;
  std::vector<CScreenItem*> capture_stack_;
  CScreenItem* capture_ = nullptr;
  CScreenItem* focus_ = nullptr;
  CScreenItem* first_top_ = nullptr;
  CScreenItem* last_top_ = nullptr;
  CRect update_;
};

}  // namespace fw
