#include "bank_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/bank.h"
#include "graphics/font.h"

namespace fw::banks {
namespace {

TEST(EncodeRuns, SplitsRunsAtTheLongestAWordCanHold) {
  // 258 pixels of one colour: a run of 257 (n = 255), then a single pixel.
  EXPECT_EQ(EncodeRuns(std::vector<uint16_t>(258, 0xF800)),
            (std::vector<uint8_t>{0x01, 0xF8, 255, 0x00, 0xF8}));
  // Two pixels are one run of n = 0; bit 5 is dropped before comparing.
  EXPECT_EQ(EncodeRuns({0x0020, 0x0000}), (std::vector<uint8_t>{0x01, 0x00, 0}));
  EXPECT_TRUE(EncodeRuns({}).empty());
}

TEST(BankWriter, PacksGlyphRowsFromTheTopBitAndDropsInkPastTheAdvance) {
  std::vector<CGlyph> glyphs(256, CGlyph{0, std::vector<bool>(18 * 2)});
  CGlyph& a = glyphs['a'];
  a.advance = 17;
  for (int x : {0, 15, 16, 17}) a.pixels[x] = true;  // 17 lies past the advance
  a.pixels[18 + 1] = true;
  CBankWriter writer;
  writer.AddFont(18, 2, glyphs);
  const std::vector<uint8_t> bytes = writer.Finish();
  std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  const auto* data = reinterpret_cast<const uint8_t*>(aligned.data());
  ASSERT_TRUE(CBank::Check(data, bytes.size()).ok());
  const CBitmapFont font(CBank(data).Item(0));
  EXPECT_EQ(font.Advance('a'), 17);
  EXPECT_EQ(font.Row('a', 0)[0], 0x8001);
  EXPECT_EQ(font.Row('a', 0)[1], 0x8000);
  EXPECT_EQ(font.Row('a', 1)[0], 0x4000);
  EXPECT_EQ(font.Row('a', 1)[1], 0x0000);
}

}  // namespace
}  // namespace fw::banks
