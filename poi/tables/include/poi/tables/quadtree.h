// The geometry of the point quadtree: boxes and how a box splits.
//
// A box is inclusive on all sides. On each axis a box [lo, hi] splits at
// m = hi when hi = lo + 1, else floor((lo + hi) / 2): values below m take the
// lower half [lo, m - 1], the others the upper half [m, hi]. A box of one
// value has only an upper half. Quadrant = (upper x ? 1 : 0) + (upper y ? 2 : 0).
#pragma once

#include <cstdint>

namespace poi {

struct Box {
  int32_t x0, y0, x1, y1;

  bool IsEmpty() const { return x0 > x1 || y0 > y1; }
  bool Contains(int32_t x, int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  bool Meets(const Box& o) const {
    return !IsEmpty() && !o.IsEmpty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
  }
  bool ContainsBox(const Box& o) const {
    return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1;
  }
  friend bool operator==(const Box&, const Box&) = default;
};

inline constexpr Box kWorldBox{-1799999999, -899999999, 1800000000, 900000000};

// The split value of [lo, hi] (lo < hi), without 32-bit overflow.
inline int32_t SplitValue(int32_t lo, int32_t hi) {
  if (hi == lo + 1) return hi;
  if ((lo < 0) == (hi < 0)) return lo + static_cast<int32_t>((static_cast<uint32_t>(hi - lo)) >> 1);
  return static_cast<int32_t>((int64_t{lo} + hi) >> 1);
}

// The quadrant of (x, y) in `box`; narrows `box` to that quadrant.
inline int DescendQuadrant(Box* box, int32_t x, int32_t y) {
  int quadrant = 0;
  if (box->x0 == box->x1) {
    quadrant |= 1;
  } else {
    const int32_t m = SplitValue(box->x0, box->x1);
    if (x < m) {
      box->x1 = m - 1;
    } else {
      box->x0 = m;
      quadrant |= 1;
    }
  }
  if (box->y0 == box->y1) {
    quadrant |= 2;
  } else {
    const int32_t m = SplitValue(box->y0, box->y1);
    if (y < m) {
      box->y1 = m - 1;
    } else {
      box->y0 = m;
      quadrant |= 2;
    }
  }
  return quadrant;
}

// The part of `box` that quadrant q covers (empty for a lower half of a
// one-value axis).
inline Box QuadrantBox(const Box& box, int q) {
  Box b = box;
  if (box.x0 == box.x1) {
    if (!(q & 1)) b.x1 = b.x0 - 1;
  } else {
    const int32_t m = SplitValue(box.x0, box.x1);
    if (q & 1)
      b.x0 = m;
    else
      b.x1 = m - 1;
  }
  if (box.y0 == box.y1) {
    if (!(q & 2)) b.y1 = b.y0 - 1;
  } else {
    const int32_t m = SplitValue(box.y0, box.y1);
    if (q & 2)
      b.y0 = m;
    else
      b.y1 = m - 1;
  }
  return b;
}

}  // namespace poi
