/*
 * Tests CCanvas::CopyBlock and CopyWhole against ReferenceCopy, a pixel-by-pixel copy that reads
 * every source pixel before writing any, as a copy through a temporary buffer would. Each test
 * runs the real copy on one canvas and the reference on a twin, then compares all pixels and
 * prints the differing ones on failure. The cases are overlapping moves within one surface, blocks
 * hanging over every edge with origins and a clip set, and zero or negative sizes.
 */
#include <gtest/gtest.h>

#include "graphics/canvas.h"
#include "test_canvas.h"

namespace fw {
namespace {

using test::Differences;
using test::PatternCanvas;
using test::Pixels;

// Copies pixel by pixel through a temporary buffer, each pixel only when its
// source and destination both lie on their surfaces (origins added).
void ReferenceCopy(const CCanvas& from, int x, int y, int w, int h, CCanvas& to, int dx, int dy) {
  const CSurface* fs = from.Surface();
  CSurface* ts = to.Surface();
  // Every source pixel is gathered before any is written, so where the destination overlaps the
  // source, no moved pixel is read again later.
  std::vector<std::tuple<int, int, uint16_t>> moves;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int sx = x + from.OriginX() + i, sy = y + from.OriginY() + j;
      const int tx = dx + to.OriginX() + i, ty = dy + to.OriginY() + j;
      // Surface bounds decide what is copied, not the clip rectangle, as in CopyBlock.
      if (fs->Bounds().Contains(sx, sy) && ts->Bounds().Contains(tx, ty)) {
        moves.emplace_back(tx, ty, fs->Row(sy)[sx]);
      }
    }
  }
  for (auto [tx, ty, c] : moves) ts->Row(ty)[tx] = c;
}

TEST(CopyBlock, OverlappingMovesWithinASurfaceDoNotSmear) {
  struct Case {
    int dx, dy;
  } moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, 3}, {2, -3}, {0, 0}};
  for (const Case& m : moves) {
    CRef<CCanvas> canvas = PatternCanvas(13, 9), expected = PatternCanvas(13, 9);
    // The 8 x 5 block at (2, 2) on a 13 x 9 canvas: the largest shift, (3, 2), lands on columns
    // 5-12 and rows 4-8, still on the canvas, with rows 4-6 both read and written.
    CCanvas::CopyBlock(*canvas, 2, 2, 8, 5, *canvas, 2 + m.dx, 2 + m.dy);
    ReferenceCopy(*expected, 2, 2, 8, 5, *expected, 2 + m.dx, 2 + m.dy);
    EXPECT_EQ(Pixels(*canvas), Pixels(*expected))
        << m.dx << "," << m.dy << Differences(Pixels(*canvas), Pixels(*expected), 13);
  }
}

// Blocks hanging over every edge of either surface, from an odd-width source
// into an even-width destination, with origins; clip rectangles play no part.
TEST(CopyBlock, ClipsAgainstBothSurfacesOnly) {
  for (int x = -6; x <= 12; x += 3) {
    for (int y = -5; y <= 9; y += 2) {
      for (int dx = -7; dx <= 14; dx += 3) {
        for (int dy = -4; dy <= 10; dy += 2) {
          CRef<CCanvas> from = PatternCanvas(11, 7), to = CCanvas::Create(12, 8),
                        expected = CCanvas::Create(12, 8);
          from->SetOrigin(1, 0);
          to->SetOrigin(0, -1);
          expected->SetOrigin(0, -1);
          // A one-pixel clip is set on the destination only; expected keeps a full clip, so equal
          // pixels show the clip plays no part.
          to->SetClip({5, 5, 5, 5});
          CCanvas::CopyBlock(*from, x, y, 6, 5, *to, dx, dy);
          ReferenceCopy(*from, x, y, 6, 5, *expected, dx, dy);
          ASSERT_EQ(Pixels(*to), Pixels(*expected))
              << x << "," << y << " -> " << dx << "," << dy
              << Differences(Pixels(*to), Pixels(*expected), 12);
        }
      }
    }
  }
}

TEST(CopyBlock, EmptyOrNegativeSizesCopyNothing) {
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-2, 4}, {4, -1}}) {
    CRef<CCanvas> from = PatternCanvas(5, 5), to = CCanvas::Create(5, 5);
    CCanvas::CopyBlock(*from, 0, 0, w, h, *to, 0, 0);
    // Create zero-fills the surface, so all 25 pixels still being 0 means nothing was written.
    EXPECT_EQ(Pixels(*to), std::vector<uint16_t>(25, 0)) << w << "," << h;
  }
}

TEST(CopyWhole, CopiesTheSourceSurfaceFromOriginToOrigin) {
  CRef<CCanvas> from = PatternCanvas(6, 4), to = CCanvas::Create(9, 9),
                expected = CCanvas::Create(9, 9);
  from->SetOrigin(1, 1);
  to->SetOrigin(2, 3);
  expected->SetOrigin(2, 3);
  CCanvas::CopyWhole(*from, *to);
  // With origins (1, 1) and (2, 3), this reads surface columns 1-5 and rows 1-3 of the 6 x 4
  // source (the rest falls off it) and writes them at columns 2-6, rows 3-5.
  ReferenceCopy(*from, 0, 0, 6, 4, *expected, 0, 0);
  EXPECT_EQ(Pixels(*to), Pixels(*expected));
}

}  // namespace
}  // namespace fw
