/*
 * Holds the base screen-item defaults and two walks up the parent chain. One walk turns the item's
 * parent-relative rectangle into absolute coordinates, and the other reports whether the item and
 * every ancestor are visible.
 */
#include "ui/screen_item.h"

namespace fw {

void CScreenItem::Paint(CCanvas&) {}
void CScreenItem::OnEvent(int32_t, intptr_t) {}
bool CScreenItem::HitTest(int32_t, int32_t) { return true; }
bool CScreenItem::AcceptsClose() { return false; }

CRect CScreenItem::AbsoluteRect() const {
  CRect r = rect_;
  // Each ancestor adds only its own left and top offset to both edges on that axis.
  for (const CScreenItem* a = parent_; a; a = a->parent_) {
    r.left += a->rect_.left;
    r.right += a->rect_.left;
    r.top += a->rect_.top;
    r.bottom += a->rect_.top;
  }
  return r;
}

bool CScreenItem::Showing() const {
  for (const CScreenItem* a = this; a; a = a->parent_) {
    if (!a->visible_) return false;
  }
  return true;
}

}  // namespace fw
