// The display manager: invalidation and painting.
#include <cassert>

#include "ui/display_manager.h"

namespace fw {

namespace {

constexpr Colour kBackground = 0xFFFF;

CRect Shifted(const CRect& r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

void CDisplayManager::Invalidate(CScreenItem* item, const CRect& rect) {
  const CRect clipped = rect.Intersect(host_->UsableRect());
  if (clipped.IsEmpty() || !item->Showing()) return;
  CRectList pieces{clipped};
  // At each level, what visible opaque items in front of the current one
  // hide needs no paint.
  for (CScreenItem* current = item; current && !pieces.empty(); current = current->parent_) {
    const CRect origin = current->parent_ ? current->parent_->AbsoluteRect() : CRect{0, 0, 0, 0};
    for (CScreenItem* s = current->previous_; s && !pieces.empty(); s = s->previous_) {
      if (s->visible_ && !s->transparent_)
        SubtractFromAll(&pieces, Shifted(s->rect_, origin.left, origin.top));
    }
  }
  for (const CRect& p : pieces) AddToRegion(&invalid_, p);
}

void CDisplayManager::Repaint(CScreenItem* item) {
  Invalidate(item, item->AbsoluteRect());
  Paint();
}

void CDisplayManager::UnlockPaint() {
  assert(paint_lock_ > 0 && "unlock painting after locking it");
  if (--paint_lock_ == 0) Paint();
}

CRect CDisplayManager::TakeUpdateRect() { return std::exchange(update_, CRect{}); }

// Hands the pieces of `uncovered` that meet `item` (its parent's absolute
// corner at ox, oy) to the item: to its visible children front to back
// first, the rest to its pending list. Opaque items keep what they take.
void CDisplayManager::Distribute(CScreenItem* item, int32_t ox, int32_t oy, CRectList* uncovered) {
  const CRect area = Shifted(item->rect_, ox, oy);
  CRectList taken;
  CRectList left;
  for (const CRect& piece : *uncovered) {
    const CRect meet = piece.Intersect(area);
    if (meet.IsEmpty()) {
      left.push_back(piece);
      continue;
    }
    taken.push_back(meet);
    if (item->transparent_) {
      left.push_back(piece);
    } else {
      SubtractRect(piece, area, &left);
    }
  }
  uncovered->swap(left);
  if (taken.empty()) return;
  for (CScreenItem* child = item->first_child_; child && !taken.empty(); child = child->next_) {
    if (child->visible_) Distribute(child, area.left, area.top, &taken);
  }
  // Items that never paint are never given anything to paint.
  if (taken.empty() || !item->paints_itself_) return;
  item->pending_.insert(item->pending_.end(), taken.begin(), taken.end());
  item->needs_paint_ = true;
}

// Paints the list that ends at `last`, back to front, each item before its
// children.
void CDisplayManager::PaintItems(CScreenItem* last, int32_t ox, int32_t oy, bool* painted) {
  for (CScreenItem* item = last; item; item = item->previous_) {
    const CRect area = Shifted(item->rect_, ox, oy);
    if (item->needs_paint_ && item->paints_itself_ && !item->pending_.empty()) {
      second_->SetClip(BoundingBox(item->pending_));
      second_->SetOrigin(area.left, area.top);
      if (item->transparent_) {
        for (const CRect& r : item->pending_) {
          CCanvas::CopyBlock(*back_, r.left, r.top, r.Width(), r.Height(), *second_,
                             r.left - area.left, r.top - area.top);
        }
      }
      item->Paint(*second_);
      second_->SetOrigin(0, 0);
      for (const CRect& r : item->pending_) {
        CCanvas::CopyBlock(*second_, r.left, r.top, r.Width(), r.Height(), *back_, r.left, r.top);
        update_ = update_.IsEmpty() ? r : update_.Union(r);
      }
      item->pending_.clear();
      *painted = true;
    }
    item->needs_paint_ = false;
    if (item->visible_) PaintItems(item->last_child_, area.left, area.top, painted);
  }
}

void CDisplayManager::Paint() {
  if (paint_lock_ > 0 || invalid_.empty() || painting_) return;
  painting_ = true;
  for (const CRect& r : invalid_) {
    CRectList uncovered{r};
    for (CScreenItem* it = first_top_; it && !uncovered.empty(); it = it->next_) {
      if (it->visible_) Distribute(it, 0, 0, &uncovered);
    }
    background_.insert(background_.end(), uncovered.begin(), uncovered.end());
  }
  invalid_.clear();
  bool painted = !background_.empty();
  for (auto r = background_.rbegin(); r != background_.rend(); ++r) {
    back_->FillRect(*r, kBackground);
    update_ = update_.IsEmpty() ? *r : update_.Union(*r);
  }
  background_.clear();
  PaintItems(last_top_, 0, 0, &painted);
  painting_ = false;
  if (painted) host_->Redraw();
}

}  // namespace fw
