#include "ui/region.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(Region, SubtractingLeavesTheBandsAboveBelowAndBeside) {
  struct Case {
    CRect from, cut;
    CRectList expected;
  } cases[] = {
      // A hole in the middle: four pieces.
      {{0, 0, 9, 9}, {3, 4, 5, 6}, {{0, 0, 9, 3}, {0, 7, 9, 9}, {0, 4, 2, 6}, {6, 4, 9, 6}}},
      // Disjoint: unchanged.
      {{0, 0, 4, 4}, {5, 0, 9, 4}, {{0, 0, 4, 4}}},
      // Covered: nothing.
      {{2, 2, 3, 3}, {0, 0, 9, 9}, {}},
      // Cut across the right edge: one piece on the left.
      {{0, 0, 9, 9}, {5, -5, 20, 20}, {{0, 0, 4, 9}}},
      // Empty source.
      {{5, 5, 4, 4}, {0, 0, 9, 9}, {}},
  };
  for (const Case& c : cases) {
    CRectList out;
    SubtractRect(c.from, c.cut, &out);
    EXPECT_EQ(out, c.expected);
    // The pieces and the meeting part tile the source exactly.
    EXPECT_EQ(Area(out) + Area({c.from.Intersect(c.cut)}), Area({c.from}));
  }
}

TEST(Region, AddingKeepsTheRegionFreeOfOverlaps) {
  CRectList region;
  AddToRegion(&region, {0, 0, 9, 9});
  AddToRegion(&region, {5, 5, 14, 14});
  AddToRegion(&region, {2, 2, 3, 3});  // already covered
  AddToRegion(&region, {20, 20, 19, 19});
  EXPECT_EQ(Area(region), 100 + 100 - 25);
  for (size_t i = 0; i < region.size(); ++i) {
    for (size_t j = i + 1; j < region.size(); ++j)
      EXPECT_TRUE(region[i].Intersect(region[j]).IsEmpty());
  }
  EXPECT_EQ(BoundingBox(region), (CRect{0, 0, 14, 14}));
  EXPECT_TRUE(BoundingBox({}).IsEmpty());
}

}  // namespace
}  // namespace fw
