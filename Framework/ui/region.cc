/*
 * Region helpers over rectangles with inclusive edges. SubtractRect splits a rectangle around a
 * cut into at most four bands. SubtractFromAll applies that split to every piece of a list.
 * AddToRegion builds on both to add only the parts not yet covered, so a region's pieces never
 * overlap. BoundingBox and Area summarise a list.
 */
#include "ui/region.h"

#include <algorithm>

namespace fw {

void SubtractRect(const CRect& from, const CRect& cut, CRectList* out) {
  if (from.IsEmpty()) return;
  const CRect meet = from.Intersect(cut);
  if (meet.IsEmpty()) {
    out->push_back(from);
    return;
  }
  // The top and bottom bands span the full width, while the side bands cover only the rows of the
  // meeting part. For example, cutting 3,4,5,6 from 0,0,9,9 gives 0,0,9,3, then 0,7,9,9, then
  // 0,4,2,6 and 6,4,9,6.
  if (from.top < meet.top) out->push_back({from.left, from.top, from.right, meet.top - 1});
  if (meet.bottom < from.bottom)
    out->push_back({from.left, meet.bottom + 1, from.right, from.bottom});
  if (from.left < meet.left) out->push_back({from.left, meet.top, meet.left - 1, meet.bottom});
  if (meet.right < from.right) out->push_back({meet.right + 1, meet.top, from.right, meet.bottom});
}

void SubtractFromAll(CRectList* pieces, const CRect& cut) {
  CRectList kept;
  kept.reserve(pieces->size() + 3);
  for (const CRect& p : *pieces) SubtractRect(p, cut, &kept);
  pieces->swap(kept);
}

void AddToRegion(CRectList* region, const CRect& r) {
  if (r.IsEmpty()) return;
  CRectList pieces{r};
  for (const CRect& have : *region) {
    // Once the new rectangle is wholly covered, nothing is left to add.
    if (pieces.empty()) return;
    SubtractFromAll(&pieces, have);
  }
  region->insert(region->end(), pieces.begin(), pieces.end());
}

CRect BoundingBox(const CRectList& rects) {
  CRect box;
  for (const CRect& r : rects) box = box.IsEmpty() ? r : box.Union(r);
  return box;
}

int64_t Area(const CRectList& rects) {
  int64_t area = 0;
  for (const CRect& r : rects) {
    // The product is taken in 64 bits, so large rectangles cannot overflow it.
    if (!r.IsEmpty()) area += int64_t{r.Width()} * r.Height();
  }
  return area;
}

}  // namespace fw
