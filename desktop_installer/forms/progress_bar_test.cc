#include "pelquin/progress_bar.h"

#include <gtest/gtest.h>

namespace pelquin {
namespace {

using platform::FormRect;

TEST(ProgressBar, TheFrameLiesTenPixelsInsideTheClientArea) {
  EXPECT_EQ(ProgressFrame(FormRect{0, 0, 326, 88}), (FormRect{10, 10, 306, 21}));
  EXPECT_EQ(ProgressFrame(FormRect{0, 0, 25, 88}), (FormRect{10, 10, 5, 21}));
  EXPECT_EQ(ProgressFrame(FormRect{0, 0, 15, 88}),
            (FormRect{10, 10, 11, 21}));  // then to left + 20
}

TEST(ProgressBar, TheFillGrowsWithThePositionAndReachesRightMinusTwo) {
  const FormRect frame{10, 10, 306, 21};  // right edge 315
  struct Case {
    int64_t minimum, maximum, position;
    int end;  // the first column after the fill
  } cases[] = {
      {0, 99, 99, 313},       // full: frame right - 2
      {0, 99, 49, 13 + 150},  // half
      {0, 99, 0, 16},         // (0 + 1) * 300 / 100
      {0, 0, 0, 313},         // an empty copy list is full from the start
      {5, 5, 5, 313},
      {0, INT64_MAX, INT64_MAX, 313},  // no overflow
      {0, INT64_MAX, INT64_MAX / 2, 13 + 150},
      {0, 1000000, 0, 13},
  };
  for (const Case& c : cases) {
    const FormRect fill = ProgressFill(frame, c.minimum, c.maximum, c.position);
    EXPECT_EQ(fill.x, 13) << c.position;
    EXPECT_EQ(fill.x + fill.width, c.end) << c.position << "/" << c.maximum;
    EXPECT_EQ(fill.y, 13);
    EXPECT_EQ(fill.bottom(), 25);  // rows up to the frame's bottom - 5
  }
  EXPECT_EQ(ProgressPercent(0, 99, 99), 100);
  EXPECT_EQ(ProgressPercent(0, 99, 49), 50);
  EXPECT_EQ(ProgressPercent(0, 0, 0), 100);
  EXPECT_EQ(ProgressPercent(0, INT64_MAX, 0), 0);
}

TEST(ProgressBar, RepaintsOnlyAfterFivePixelsOrAHundredMillisecondsButAlwaysWhenFinished) {
  RepaintLimit limit;
  EXPECT_TRUE(limit.Due(13, 1000, false));  // the first paint
  limit.Painted(13, 1000, false);
  struct Case {
    int edge;
    uint64_t now;
    bool finished, due;
  } cases[] = {
      {13, 1000, false, false}, {17, 1099, false, false}, {18, 1000, false, true},
      {9, 1000, false, false},  {8, 1000, false, true},   {14, 1100, false, true},
      {13, 1200, false, true},  {14, 1001, true, true},  // the finished bar, however close to the
                                                         // last paint
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limit.Due(c.edge, c.now, c.finished), c.due) << c.edge << " @" << c.now;
  }
  limit.Painted(14, 1001, true);
  EXPECT_FALSE(limit.Due(14, 1002, true));  // once is enough
  EXPECT_TRUE(limit.Due(14, 1101, true));
}

}  // namespace
}  // namespace pelquin
