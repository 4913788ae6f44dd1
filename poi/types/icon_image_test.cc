#include "icon_image.h"

#include <gtest/gtest.h>

#include "poi/container/bytes.h"

namespace poi {
namespace {

fw::CRef<CPoiBitmap> Filled(int w, int h, uint16_t (*pixel)(int x, int y)) {
  fw::CRef<CPoiBitmap> b(new CPoiBitmap(w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b->Set(x, y, pixel(x, y));
  }
  return b;
}

TEST(IconImage, OneColourIconIsOneRunOf19Bytes) {
  fw::CRef<CPoiBitmap> icon = Filled(16, 16, [](int, int) -> uint16_t { return 0xF81F; });
  const std::vector<uint8_t> stored = EncodeIcon(*icon);
  ASSERT_EQ(stored.size(), 19u);
  EXPECT_EQ(LoadU32(&stored[0]), kIconRunLength);
  EXPECT_EQ(LoadU32(&stored[4]), 19u);
  EXPECT_EQ(LoadU32(&stored[8]), 16u);
  EXPECT_EQ(LoadU32(&stored[12]), 16u);
  EXPECT_EQ(LoadU16(&stored[16]), (0xF81F & 0xFFC0) | (0x1F << 1) | 1);
  EXPECT_EQ(stored[18], 254);
  fw::CRef<CPoiBitmap> back = DecodeIcon(stored.data(), stored.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels(), icon->pixels());
}

TEST(IconImage, IconWithoutEqualNeighboursIsStoredRaw) {
  fw::CRef<CPoiBitmap> icon =
      Filled(16, 16, [](int x, int y) { return static_cast<uint16_t>((y * 16 + x) << 6); });
  const std::vector<uint8_t> stored = EncodeIcon(*icon);
  ASSERT_EQ(stored.size(), 528u);
  EXPECT_EQ(LoadU32(&stored[0]), kIconRaw);
  EXPECT_EQ(LoadU32(&stored[4]), 528u);
  fw::CRef<CPoiBitmap> back = DecodeIcon(stored.data(), stored.size());
  EXPECT_EQ(back->pixels(), icon->pixels());
}

TEST(IconImage, RunLengthFormLosesOnlyTheLowestGreenBitAndSplitsLongRuns) {
  // 300 pixels of one colour cross rows and need two runs (257 + 43).
  fw::CRef<CPoiBitmap> icon = Filled(23, 23, [](int x, int y) -> uint16_t {
    return y * 23 + x < 300 ? 0x07FF : static_cast<uint16_t>(((y * 23 + x) % 2) ? 0x1234 : 0x4321);
  });
  const std::vector<uint8_t> stored = EncodeRunLengthIcon(*icon);
  EXPECT_EQ(stored[16 + 2], 255);  // the first run covers 257 pixels
  fw::CRef<CPoiBitmap> back = DecodeIcon(stored.data(), stored.size());
  ASSERT_TRUE(back);
  for (size_t i = 0; i < icon->pixels().size(); ++i) {
    ASSERT_EQ(back->pixels()[i], icon->pixels()[i] & ~0x20) << i;
  }
}

TEST(IconImage, DamagedImagesDecodeSafely) {
  fw::CRef<CPoiBitmap> icon =
      Filled(16, 16, [](int x, int) { return static_cast<uint16_t>(x * 0x0841); });
  std::vector<uint8_t> raw = EncodeRawIcon(*icon);
  // Cut short: the pixels there are decode, the rest stays blank.
  fw::CRef<CPoiBitmap> cut = DecodeIcon(raw.data(), 16 + 20);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->At(9, 0), icon->At(9, 0));
  EXPECT_EQ(cut->At(10, 0), 0);
  // Another format gives a blank bitmap of the stored size.
  std::vector<uint8_t> other = raw;
  StoreU32(&other[0], 2);
  fw::CRef<CPoiBitmap> blank = DecodeIcon(other.data(), other.size());
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->width(), 16);
  EXPECT_EQ(blank->pixels(), std::vector<uint16_t>(256, 0));
  // A header cut short or naming an impossible size gives none.
  EXPECT_FALSE(DecodeIcon(raw.data(), 15));
  std::vector<uint8_t> huge = raw;
  StoreU32(&huge[8], 0x7FFFFFFF);
  EXPECT_FALSE(DecodeIcon(huge.data(), huge.size()));
  StoreU32(&huge[8], 0);
  EXPECT_FALSE(DecodeIcon(huge.data(), huge.size()));
  // A run flag on the last byte, and runs past the end, stop at the edge.
  const uint8_t runs[] = {1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 200, 0x01};
  std::vector<uint8_t> rl(runs, runs + sizeof runs);
  StoreU32(&rl[4], static_cast<uint32_t>(rl.size()));
  fw::CRef<CPoiBitmap> small = DecodeIcon(rl.data(), rl.size());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixels(), std::vector<uint16_t>(4, 0xFFDF));
}

}  // namespace
}  // namespace poi
