/*
 * Tests colours, rectangles, surface layout and the canvas primitives. Most fills are compared
 * against a pixel-by-pixel reference drawn with SetPixel on an identical PatternCanvas. The clip
 * tests draw each primitive far past a clip rectangle with an origin set, then check every pixel.
 * Pixels outside the clip must not change, and at least one pixel inside it must.
 */
#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "test_canvas.h"

namespace fw {
namespace {

using test::Differences;
using test::PatternCanvas;
using test::Pixels;

TEST(Colour, PacksAndUnpacksFiveSixFive) {
  // Colours pack as 5-6-5. Worked example: 8 >> 3 = 1 at bit 11, 56 >> 2 = 14 at bit 5, and 176 >>
  // 3 = 22, which together give 0x09D6.
  EXPECT_EQ(PackColour(8, 56, 176), 0x09D6);
  EXPECT_EQ(PackColour(255, 255, 255), 0xFFFF);
  EXPECT_EQ(PackColour(0, 128, 128), 0x0410);
  // Unpacking leaves the dropped low bits at zero, so white comes back as 248, 252, 248.
  EXPECT_EQ(UnpackColour(0xFFFF), (CRgb{248, 252, 248}));
  EXPECT_EQ(UnpackColour(0x09D6), (CRgb{8, 56, 176}));
  // Every one of the 65536 values must survive a round trip through unpack and pack.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    CRgb rgb = UnpackColour(static_cast<Colour>(c));
    ASSERT_EQ(PackColour(rgb.r, rgb.g, rgb.b), c);
  }
  EXPECT_EQ(ImageColour(0x0430), 0x0410);
}

TEST(Rect, IntersectsAndUnites) {
  CRect a{0, 0, 9, 9}, b{5, -3, 20, 4};
  EXPECT_EQ(a.Intersect(b), (CRect{5, 0, 9, 4}));
  EXPECT_EQ(a.Union(b), (CRect{0, -3, 20, 9}));
  EXPECT_TRUE(a.Intersect(CRect{10, 0, 12, 3}).IsEmpty());
  // Rectangles include both corners, so a single point has width 1.
  EXPECT_EQ((CRect{3, 3, 3, 3}).Width(), 1);
}

TEST(Surface, RowsStartOnFourByteBoundaries) {
  struct Case {
    int32_t width, row_bytes, stride;
  } cases[] = {{5, 12, 6}, {4, 8, 4}, {1, 4, 2}, {480, 960, 480}};
  for (const Case& c : cases) {
    CRef<CCanvas> canvas = CCanvas::Create(c.width, 3);
    const CSurface* s = canvas->Surface();
    EXPECT_EQ(s->Bitmap()->RowBytes(), c.row_bytes) << c.width;
    EXPECT_EQ(s->Stride(), c.stride) << c.width;
    EXPECT_EQ(s->BitsPerPixel(), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->Row(1)) % 4, 0u);
    // A new canvas clips to its whole surface.
    EXPECT_EQ(s->Clip(), (CRect{0, 0, c.width - 1, 2}));
  }
  // A 0 × 0 canvas has an empty clip, so a fill on it must touch nothing.
  CRef<CCanvas> empty = CCanvas::Create(0, 0);
  empty->FillRect(0, 0, 5, 5, 1);
  EXPECT_TRUE(empty->Clip().IsEmpty());
}

TEST(Canvas, OriginMovesDrawingButNotTheClip) {
  CRef<CCanvas> canvas = CCanvas::Create(8, 8);
  canvas->SetClip({2, 2, 100, 5});
  // The clip is cut to the surface, so a right edge of 100 becomes 7.
  EXPECT_EQ(canvas->Clip(), (CRect{2, 2, 7, 5}));
  canvas->SetOrigin(3, 4);
  canvas->SetPixel(0, 0, 7);   // surface (3, 4): inside
  canvas->SetPixel(-2, 0, 8);  // surface (1, 4): left of the clip
  canvas->SetPixel(0, 2, 9);   // surface (3, 6): below it
  // Pixel also adds the origin, so it is reset before the surface is read at its own coordinates.
  canvas->SetOrigin(0, 0);
  EXPECT_EQ(canvas->Pixel(3, 4), 7);
  EXPECT_EQ(canvas->Pixel(1, 4), 0);
  EXPECT_EQ(canvas->Pixel(3, 6), 0);
}

TEST(Fill, SwappedCornersFillTheSameBlock) {
  CRef<CCanvas> a = PatternCanvas(16, 16), b = PatternCanvas(16, 16);
  a->FillRect(10, 10, 5, 5, 0x1234);
  b->FillRect(5, 5, 10, 10, 0x1234);
  EXPECT_EQ(Pixels(*a), Pixels(*b));
  int filled = 0;
  for (uint16_t p : Pixels(*a)) filled += p == 0x1234;
  // Corners 5 and 10, inclusive, give a 6 × 6 block: 36 pixels.
  EXPECT_EQ(filled, 36);
}

// Every run length around the 12-pixel threshold at every alignment, on an
// odd and an even surface width (the even one also takes the whole-row path),
// against a pixel-by-pixel fill.
TEST(Fill, EveryRunMatchesAPixelByPixelFill) {
  for (int32_t width : {31, 32}) {
    for (int32_t left = 0; left < 4; ++left) {
      // Runs start at pixels 0 to 3, covering each alignment, and grow until they reach the right
      // edge.
      for (int32_t run = 1; left + run <= width; ++run) {
        CRef<CCanvas> fast = PatternCanvas(width, 4), slow = PatternCanvas(width, 4);
        fast->FillRect(left, 1, left + run - 1, 2, 0x0841);
        for (int32_t y = 1; y <= 2; ++y) {
          for (int32_t x = left; x < left + run; ++x) slow->SetPixel(x, y, 0x0841);
        }
        ASSERT_EQ(Pixels(*fast), Pixels(*slow))
            << "width " << width << " left " << left << " run " << run
            << Differences(Pixels(*fast), Pixels(*slow), width);
      }
    }
  }
}

// Long runs take the repeated-store path: one row of thousands of pixels
// from an unaligned start with an odd remainder, and a whole even-width
// surface as one run; an odd width keeps its padding column untouched.
TEST(Fill, LongRunsMatchAPixelByPixelFill) {
  struct Case {
    int32_t width, height, x0, y0, x1, y1;
  } cases[] = {{4200, 2, 1, 1, 4101, 1},
               {480, 272, 0, 0, 479, 271},
               {481, 9, 0, 0, 480, 8},
               {3000, 1, 2, 0, 2999, 0}};
  for (const Case& c : cases) {
    CRef<CCanvas> fast = PatternCanvas(c.width, c.height), slow = PatternCanvas(c.width, c.height);
    fast->FillRect(c.x0, c.y0, c.x1, c.y1, 0xABCD);
    for (int32_t y = c.y0; y <= c.y1; ++y) {
      for (int32_t x = c.x0; x <= c.x1; ++x) slow->SetPixel(x, y, 0xABCD);
    }
    EXPECT_EQ(Pixels(*fast), Pixels(*slow)) << c.width << "x" << c.height;
    if (c.width % 2) {
      // An odd width leaves one padding pixel at the end of each row, at index `width`, and the
      // fill must leave it at 0.
      for (int32_t y = 0; y < c.height; ++y) EXPECT_EQ(fast->Surface()->Row(y)[c.width], 0) << y;
    }
  }
}

TEST(Fill, ThirteenUnalignedPixelsUnderAClip) {
  CRef<CCanvas> canvas = PatternCanvas(20, 3);
  canvas->SetClip({1, 0, 13, 2});  // pixel 1 sits at byte 2: not 4-byte aligned
  // Only pixels 1 to 13 of row 1 may change, however far the fill reaches past the clip.
  canvas->FillRect(-5, 1, 40, 1, 0xF800);
  for (int32_t x = 0; x < 20; ++x) {
    EXPECT_EQ(canvas->Pixel(x, 1) == 0xF800, x >= 1 && x <= 13) << x;
  }
  EXPECT_NE(canvas->Pixel(5, 0), 0xF800);
  EXPECT_NE(canvas->Pixel(5, 2), 0xF800);
}

TEST(Outline, DrawsTheFourEdgesOnly) {
  CRef<CCanvas> canvas = CCanvas::Create(6, 5);
  canvas->Outline({1, 1, 4, 3}, 5);
  const char* expected[] = {"......", ".####.", ".#..#.", ".####.", "......"};
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(canvas->Pixel(x, y) == 5, expected[y][x] == '#') << x << "," << y;
  }
}

// Each primitive drawn far over a clip rectangle that touches one edge of the
// surface, or none, with an origin: nothing outside the clip changes, and
// something inside does.
TEST(Clip, EveryPrimitiveStaysInsideTheClipAtEveryEdge) {
  static const uint16_t kRaw[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  alignas(4) static uint8_t raw_item[16 + sizeof kRaw];
  // A hand-made raw image item: kind, total size of 16 + 18 bytes, width 3 and height 3, followed
  // by nine 2-byte pixels.
  const uint32_t header[4] = {kRawImage, sizeof raw_item, 3, 3};
  std::memcpy(raw_item, header, 16);
  std::memcpy(raw_item + 16, kRaw, sizeof kRaw);
  const auto* image = reinterpret_cast<const CBankItem*>(raw_item);

  const std::vector<std::pair<const char*, std::function<void(CCanvas&)>>> primitives = {
      {"fill", [](CCanvas& c) { c.FillRect(-50, -50, 50, 50, 0x07C0); }},
      {"outline",
       [](CCanvas& c) {
         for (int i = -2; i < 12; ++i) c.Outline({-2, -2, i, i}, 0x07C0);
       }},
      {"line",
       [](CCanvas& c) {
         for (int i = -20; i < 20; ++i) c.Line(-30, i, 30, i + 7, 0x07C0);
       }},
      {"steep line",
       [](CCanvas& c) {
         for (int i = -20; i < 20; ++i) c.Line(i, -30, i - 5, 30, 0x07C0);
       }},
      {"pixel",
       [](CCanvas& c) {
         for (int y = -5; y < 15; ++y)
           for (int x = -5; x < 15; ++x) c.SetPixel(x, y, 0x07C0);
       }},
      {"edge band",
       [](CCanvas& c) {
         c.EdgeBand({-3, -3, 12, 12}, 0x07C0, 0x001F, 9);
       }},
      {"image",
       [image](CCanvas& c) {
         for (int y = -5; y < 15; y += 3)
           for (int x = -5; x < 15; x += 3) c.DrawImage(image, x, y);
       }},
      {"keyed image",
       [image](CCanvas& c) {
         for (int y = -5; y < 15; y += 3)
           for (int x = -5; x < 15; x += 3) c.DrawImageKeyed(image, x, y, 5);
       }},
  };
  // Each clip touches one surface edge (left, top, right or bottom) or none, and the last one is
  // the whole 10 × 8 surface.
  const CRect clips[] = {{0, 2, 4, 5}, {3, 0, 6, 4}, {4, 2, 9, 6},
                         {2, 5, 6, 7}, {2, 2, 5, 5}, {0, 0, 9, 7}};
  for (const auto& [name, draw] : primitives) {
    for (const CRect& clip : clips) {
      CRef<CCanvas> canvas = PatternCanvas(10, 8);
      const std::vector<uint16_t> before = Pixels(*canvas);
      canvas->SetClip(clip);
      // The origin shifts drawing by (1, -1), so clipping is tested with coordinates that are not
      // the surface's.
      canvas->SetOrigin(1, -1);
      draw(*canvas);
      const std::vector<uint16_t> after = Pixels(*canvas);
      bool inside_changed = false;
      for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
          const size_t i = size_t(y) * 10 + x;
          if (!clip.Contains(x, y)) {
            ASSERT_EQ(after[i], before[i])
                << name << " wrote " << x << "," << y << " outside clip " << clip.left << ","
                << clip.top << "," << clip.right << "," << clip.bottom;
          } else {
            inside_changed |= after[i] != before[i];
          }
        }
      }
      EXPECT_TRUE(inside_changed) << name;
    }
  }
}

TEST(Clip, AnEmptyClipDrawsNothing) {
  CRef<CCanvas> canvas = PatternCanvas(6, 6);
  const std::vector<uint16_t> before = Pixels(*canvas);
  // A left edge greater than the right edge makes this clip empty.
  canvas->SetClip({4, 4, 3, 5});
  canvas->FillRect(0, 0, 5, 5, 1);
  canvas->Line(0, 0, 5, 5, 1);
  canvas->SetPixel(4, 4, 1);
  // A clip lying wholly off the surface also draws nothing, once it is cut to the surface.
  canvas->SetClip({10, 10, 20, 20});  // entirely off the surface
  canvas->FillRect(0, 0, 5, 5, 1);
  canvas->Line(0, 5, 5, 0, 1);
  EXPECT_EQ(Pixels(*canvas), before);
}

}  // namespace
}  // namespace fw
