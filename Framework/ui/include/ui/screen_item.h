// Screen items: the nodes of the display manager's z-ordered tree.
//
// Siblings form a list whose first item is the front-most. Rectangles are
// inclusive and relative to the parent's left and top; the absolute
// rectangle adds the left and top of every ancestor. Items are created
// invisible, unattached and accepting input; they change their place,
// visibility and input acceptance only through the display manager, which
// keeps borrowed pointers: the owner (a view) holds each item in a CRef and
// removes it from the manager before dropping it. User-interface thread only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "graphics/canvas.h"
#include "ui/region.h"

namespace fw {

class CDisplayManager;

class CScreenItem : public CRefObject {
 public:
  // Draws the item. The canvas's origin is the item's absolute top-left
  // corner and its clip the bounding box of the parts to paint.
  virtual void Paint(CCanvas& canvas);
  // A framework event (events.h).
  virtual void OnEvent(int32_t code, intptr_t parameter);
  // Whether the point (relative to the item, inside its rectangle) hits it.
  virtual bool HitTest(int32_t x, int32_t y);
  // Whether the item takes the system close command (event 25).
  virtual bool AcceptsClose();

  CScreenItem* Next() const { return next_; }
  CScreenItem* Previous() const { return previous_; }
  CScreenItem* Parent() const { return parent_; }
  CScreenItem* FirstChild() const { return first_child_; }
  CScreenItem* LastChild() const { return last_child_; }
  CDisplayManager* Manager() const { return manager_; }

  const CRect& Rect() const { return rect_; }
  CRect AbsoluteRect() const;
  // The rectangle (0, 0, width - 1, height - 1).
  CRect LocalRect() const { return {0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top}; }
  int32_t Width() const { return rect_.Width(); }
  int32_t Height() const { return rect_.Height(); }

  bool Visible() const { return visible_; }
  // Whether the item and all its ancestors are visible.
  bool Showing() const;
  bool AcceptsInput() const { return accepts_input_; }
  bool Transparent() const { return transparent_; }
  bool PaintsItself() const { return paints_itself_; }
  bool HasTimer() const { return has_timer_; }
  bool NeedsPaint() const { return needs_paint_; }
  const CRectList& PendingPaint() const { return pending_; }

  void SetTransparent(bool transparent) { transparent_ = transparent; }
  void SetPaintsItself(bool paints) { paints_itself_ = paints; }

 protected:
  CScreenItem() = default;
  ~CScreenItem() override = default;

 private:
  friend class CDisplayManager;

  CScreenItem* next_ = nullptr;
  CScreenItem* previous_ = nullptr;
  CScreenItem* parent_ = nullptr;
  CScreenItem* first_child_ = nullptr;
  CScreenItem* last_child_ = nullptr;
  CRectList pending_;
  bool needs_paint_ = false;
  bool accepts_input_ = true;
  bool visible_ = false;
  bool transparent_ = false;
  bool has_timer_ = false;
  bool paints_itself_ = true;
  CRect rect_{0, 0, 0, 0};
  CDisplayManager* manager_ = nullptr;
};

}  // namespace fw
