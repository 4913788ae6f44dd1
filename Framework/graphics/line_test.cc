/*
 * Checks CCanvas::Line, EdgeBand and Band by comparing the pixels they draw with expected point
 * sets or digit pictures. Drawn and ExpectPicture read results back from the surface.
 * ReferenceLine walks the whole line one step at a time and lets SetPixel do the clipping, and the
 * large grid test requires Line to write exactly those pixels. Another test puts the end points
 * two billion pixels off the surface and checks the visible part against the closed form m(k).
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas.h"
#include "test_canvas.h"

namespace fw {
namespace {

using test::Differences;
using test::Pixels;

using Points = std::set<std::pair<int, int>>;

// Scans the whole surface in surface coordinates, so the origin and the clip do not apply here. A
// set ignores order and duplicate writes; only pixels equal to `colour` are collected, and undrawn
// pixels stay 0.
Points Drawn(const CCanvas& canvas, Colour colour) {
  Points out;
  const CSurface* s = canvas.Surface();
  for (int y = 0; y < s->Height(); ++y) {
    for (int x = 0; x < s->Width(); ++x) {
      if (s->Row(y)[x] == colour) out.insert({x, y});
    }
  }
  return out;
}

// The line walked step by step over its whole length, every pixel tested
// against the clip: what the clipped line must match.
void ReferenceLine(CCanvas& canvas, int x0, int y0, int x1, int y1, Colour colour) {
  // Orders the end points exactly as Line does, so that both walk the same pixels when the error
  // term lands on exactly 0.
  if (y0 > y1 || (y0 == y1 && x0 > x1)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = std::abs(x1 - x0), dy = y1 - y0, sx = x1 >= x0 ? 1 : -1;
  const bool y_major = dx < dy;
  const int major = y_major ? dy : dx, minor = y_major ? dx : dy;
  // Starting e at -major and stepping the minor axis once e >= 0 is the same rule Line follows.
  int e = -major, x = x0, y = y0;
  // The loop runs major + 1 times, so both end points are drawn; a zero-length line draws one
  // pixel.
  for (int k = 0; k <= major; ++k) {
    // SetPixel skips pixels outside the clip but the walk goes on, which makes this the slow,
    // unclipped model.
    canvas.SetPixel(x, y, colour);
    e += 2 * minor;
    if (y_major)
      ++y;
    else
      x += sx;
    if (e >= 0) {
      if (y_major)
        x += sx;
      else
        ++y;
      e -= 2 * major;
    }
  }
}

// Traced: major 5, minor 2, e goes -1, 3 (y steps, e -7), -3, 1 (y steps, e -9), -5, which gives
// exactly these six pixels.
TEST(Line, RunsTheSameWayInBothDirections) {
  const Points expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  CRef<CCanvas> forward = CCanvas::Create(8, 4), backward = CCanvas::Create(8, 4);
  forward->Line(0, 0, 5, 2, 1);
  backward->Line(5, 2, 0, 0, 1);
  EXPECT_EQ(Drawn(*forward, 1), expected);
  EXPECT_EQ(Drawn(*backward, 1), expected);
}

TEST(Line, FromAPointToItselfDrawsThatPixel) {
  CRef<CCanvas> canvas = CCanvas::Create(4, 4);
  canvas->Line(2, 1, 2, 1, 9);
  EXPECT_EQ(Drawn(*canvas, 9), (Points{{2, 1}}));
}

// Every line between the points of a grid reaching past the surface, under
// clips that cut it on every side, with and without an origin: the clipped
// line writes exactly the pixels of the whole line that lie inside.
TEST(Line, ClippedLinesMatchTheWholeLineStepByStep) {
  // Clips: the whole 12 x 10 surface, an inner box, one row, one column and one pixel.
  const CRect clips[] = {{0, 0, 11, 9}, {3, 2, 8, 6}, {0, 4, 11, 4}, {5, 0, 5, 9}, {7, 7, 7, 7}};
  int lines = 0;
  for (const CRect& clip : clips) {
    for (int origin : {0, 2}) {
      // End points range past every edge of the 12 x 10 surface. Each clip and origin gives 6 * 7
      // * 8 * 10 = 3360 lines, 33600 in all.
      for (int y0 = -3; y0 <= 12; y0 += 3) {
        for (int x0 = -4; x0 <= 14; x0 += 3) {
          for (int y1 = -3; y1 <= 12; y1 += 2) {
            for (int x1 = -4; x1 <= 15; x1 += 2) {
              // Fresh canvases for each line, so pixels from earlier lines cannot hide a
              // difference.
              CRef<CCanvas> fast = CCanvas::Create(12, 10), slow = CCanvas::Create(12, 10);
              for (CCanvas* c : {fast.get(), slow.get()}) {
                c->SetClip(clip);
                c->SetOrigin(origin, -origin);
              }
              fast->Line(x0, y0, x1, y1, 1);
              ReferenceLine(*slow, x0, y0, x1, y1, 1);
              ASSERT_EQ(Pixels(*fast), Pixels(*slow))
                  << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") origin " << origin
                  << Differences(Pixels(*fast), Pixels(*slow), 12);
              ++lines;
            }
          }
        }
      }
    }
  }
  // Guards against the loops silently running far fewer cases.
  EXPECT_GT(lines, 10000);
}

TEST(Line, FarEndPointsAreWalkedOnlyWhereVisible) {
  CRef<CCanvas> canvas = CCanvas::Create(16, 16);
  // major is 4000000000, which is past int32, so Line's 64- and 128-bit arithmetic is exercised. A
  // step-by-step walk from x0 would take four billion steps.
  const int64_t x0 = -2000000000, y0 = -7, major = 4000000000, minor = 27;
  canvas->Line(static_cast<int32_t>(x0), y0, 2000000000, y0 + minor, 3);
  Points expected;
  for (int64_t x = 0; x < 16; ++x) {
    const int64_t k = x - x0;
    // For x in 0..15, k is about 2e9, so (54k + 4e9) / 8e9 floors to 14 and each expected pixel
    // lies in row 7.
    expected.insert({int(x), int(y0 + (2 * minor * k + major) / (2 * major))});
  }
  EXPECT_EQ(Drawn(*canvas, 3), expected);
}

// Each pixel against a picture of digits: '.' for 0.
void ExpectPicture(const CCanvas& canvas, const std::vector<std::string>& rows) {
  // Checks only the rows and columns the picture gives.
  for (int y = 0; y < int(rows.size()); ++y) {
    for (int x = 0; x < int(rows[y].size()); ++x) {
      const int want = rows[y][x] == '.' ? 0 : rows[y][x] - '0';
      EXPECT_EQ(canvas.Pixel(x, y), want) << x << "," << y;
    }
  }
}

// In the expected picture the top-right and bottom-left corners and the centre take the second
// colour.
TEST(EdgeBand, ThreeByThreeOfTwoLinesEndsWithTheCentreInTheSecondColour) {
  CRef<CCanvas> canvas = CCanvas::Create(5, 5);
  canvas->EdgeBand({1, 1, 3, 3}, 1, 2, 2);
  ExpectPicture(*canvas, {".....", ".112.", ".122.", ".222.", "....."});
}

// The bottom row (row 3) and the right column take the second colour, including the bottom-left
// corner. Row 4 stays untouched.
TEST(EdgeBand, OneLineGivesTheCornersOfTheSecondColour) {
  CRef<CCanvas> canvas = CCanvas::Create(6, 5);
  canvas->EdgeBand({0, 0, 5, 3}, 1, 2, 1);
  ExpectPicture(*canvas, {"111112", "1....2", "1....2", "222222", "......"});
}

// With these greys, a raised band uses 4 for its top and left and 2 for its bottom and right; the
// dark flag turns these into 3 and 1; sunken swaps the two sides.
TEST(EdgeBand, RaisedAndSunkenBandsTakeTheirGreysFromTheDarkFlag) {
  const CBandGreys greys{4, 3, 2, 1};  // white, light grey, dark grey, black
  struct Case {
    bool sunken, dark;
    const char* rows[3];
  } cases[] = {
      {false, false, {"442", "4.2", "222"}},
      {true, false, {"224", "2.4", "444"}},
      {false, true, {"331", "3.1", "111"}},
      {true, true, {"113", "1.3", "333"}},
  };
  for (const Case& c : cases) {
    CRef<CCanvas> canvas = CCanvas::Create(3, 3);
    canvas->Band({0, 0, 2, 2}, c.sunken, c.dark, greys, 1);
    ExpectPicture(*canvas, {c.rows[0], c.rows[1], c.rows[2]});
  }
}

}  // namespace
}  // namespace fw
