#include "poi/types/poi_bitmap.h"

#include <gtest/gtest.h>

namespace poi {
namespace {

TEST(CPoiBitmap, ConvertsTo565WithRounding) {
  const struct {
    uint32_t rgb;
    uint16_t pixel;
  } cases[] = {
      {0xFFFFFF, 0xFFFF},
      {0x000000, 0x0000},
      {0x808080, 16 << 11 | 32 << 5 | 16},
      {0xFF0000, 0xF800},
      {0x00FF00, 0x07E0},
      {0x0000FF, 0x001F},
      {0x040404, 0 << 11 | 1 << 5 | 0},  // 4 rounds up on six bits only
  };
  for (const auto& c : cases) EXPECT_EQ(Rgb888To565(c.rgb), c.pixel) << std::hex << c.rgb;
}

TEST(CPoiBitmap, EveryPixelSurvivesTheTripThrough32Bits) {
  for (uint32_t p = 0; p <= 0xFFFF; ++p) {
    ASSERT_EQ(Rgb888To565(Rgb565To888(static_cast<uint16_t>(p))), p);
  }
}

TEST(CPoiBitmap, BitmapOfTheAskedSizeIsCopiedUnchanged) {
  std::vector<uint32_t> pixels(16 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x010305);
  fw::CRef<CPoiBitmap> b = BitmapFromRgb(16, 16, pixels.data(), 16, 16);
  ASSERT_TRUE(b);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(b->pixels()[i], Rgb888To565(pixels[i]));
  EXPECT_FALSE(BitmapFromRgb(0, 16, pixels.data(), 16, 16));
  EXPECT_FALSE(BitmapFromRgb(16, 16, nullptr, 16, 16));
}

// Catmull-Rom reproduces linear ramps, so a 32x32 ramp resampled to 16x16
// holds the ramp at the sampled positions; the corners stay exact.
TEST(CPoiBitmap, A32By32RampResampledTo16By16KeepsTheRamp) {
  fw::CRef<CPoiBitmap> source(new CPoiBitmap(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      source->Set(x, y, static_cast<uint16_t>(x << 11 | (y * 2) << 5 | 7));
  }
  fw::CRef<CPoiBitmap> out = Resample(*source, 16, 16);
  ASSERT_EQ(out->width(), 16);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      const double sx = i * 31.0 / 15.0, sy = j * 31.0 / 15.0;
      const uint16_t p = out->At(i, j);
      EXPECT_NEAR(p >> 11, sx, 0.5 + 1e-3) << i << "," << j;
      EXPECT_NEAR((p >> 5) & 0x3F, 2 * sy, 0.5 + 1e-3) << i << "," << j;
      EXPECT_EQ(p & 0x1F, 7);
    }
  }
  EXPECT_EQ(out->At(0, 0), source->At(0, 0));
  EXPECT_EQ(out->At(15, 15), source->At(31, 31));
}

TEST(CPoiBitmap, ResamplingClampsOvershootAtHardEdges) {
  fw::CRef<CPoiBitmap> source(new CPoiBitmap(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) source->Set(x, y, x < 4 ? 0x0000 : 0xFFFF);
  }
  fw::CRef<CPoiBitmap> out = Resample(*source, 23, 23);
  // Every channel sees the same black-to-white step, so red and blue agree
  // and green is about twice them; an unclamped overshoot would spill into
  // the neighbouring channel.
  for (uint16_t p : out->pixels()) {
    const int red = p >> 11, green = (p >> 5) & 0x3F, blue = p & 0x1F;
    EXPECT_EQ(red, blue) << std::hex << p;
    EXPECT_NEAR(green, 2 * red, 1) << std::hex << p;
  }
  EXPECT_EQ(out->At(0, 0), 0x0000);
  EXPECT_EQ(out->At(22, 22), 0xFFFF);
}

}  // namespace
}  // namespace poi
