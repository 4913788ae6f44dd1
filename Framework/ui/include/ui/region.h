// Rectangle sets for invalidation and painting: pure functions of inclusive
// rectangles (graphics/colour.h).
#pragma once

#include <vector>

#include "graphics/colour.h"

namespace fw {

using CRectList = std::vector<CRect>;

// Appends to `out` the parts of `from` outside `cut`: at most four pieces
// (the band above, the band below, then left and right of it within the
// rows of `cut`). Nothing for an empty `from`; `from` itself when they do not
// meet.
void SubtractRect(const CRect& from, const CRect& cut, CRectList* out);

// Replaces every piece by its parts outside `cut`.
void SubtractFromAll(CRectList* pieces, const CRect& cut);

// Adds the parts of `r` that no rectangle of `region` covers, so the region
// stays a list of non-overlapping rectangles.
void AddToRegion(CRectList* region, const CRect& r);

// The union of all rectangles; empty for an empty list.
CRect BoundingBox(const CRectList& rects);

// The number of pixels the rectangles cover, counting overlaps twice.
int64_t Area(const CRectList& rects);

}  // namespace fw
