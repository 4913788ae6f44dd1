#include "wizard/cyclic_list.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(CyclicList, MovesWrapAtBothEndsAndAnUnknownValueSelectsTheFirst) {
  CCyclicList list;
  list.Add(10, "a");
  list.Add(20, "b");
  list.Add(30, "c");
  const struct {
    int32_t start_value;
    int32_t delta;
    int32_t value;
  } cases[] = {
      {10, -1, 30},  // up on the first selects the last
      {30, +1, 10},  // down on the last selects the first
      {20, +1, 30}, {20, -1, 10}, {10, +4, 20}, {99, 0, 10},
  };
  for (const auto& c : cases) {
    list.SelectValue(c.start_value);
    list.Move(c.delta);
    EXPECT_EQ(list.Selected()->value, c.value) << c.start_value << " " << c.delta;
  }
}

TEST(CyclicList, AnEmptyListSelectsNothingAndDoesNotMove) {
  CCyclicList list;
  list.SelectValue(2);
  list.Move(1);
  list.Move(-1);
  EXPECT_EQ(list.Selected(), nullptr);
  EXPECT_EQ(list.Index(), 0);
}

}  // namespace
}  // namespace fw
