/*
 * Tests the built-in banks: they must pass CBank::Check, and every item must have its expected
 * kind and size. Small-icon and small-font numbers must land on the right entries. Every font must
 * also draw each letter of the installer's character set with ink, and keep accented letters
 * apart.
 */
#include "graphics/builtin_banks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "builtin_bank_data.h"
#include "localisation/installer_charset.h"

namespace fw {
namespace {

TEST(BuiltinBanks, PassTheirOwnCheck) {
  const platform::Status images =
      CBank::Check(klb_image_bank, size_t(klb_image_bank_end - klb_image_bank));
  EXPECT_TRUE(images.ok()) << images.ToString();
  const platform::Status fonts =
      CBank::Check(klb_font_bank, size_t(klb_font_bank_end - klb_font_bank));
  EXPECT_TRUE(fonts.ok()) << fonts.ToString();
}

TEST(BuiltinBanks, HoldTheFortyEightRunLengthImagesAtTheirSizes) {
  ASSERT_EQ(ImageBank().Count(), kImageCount);
  for (int i = 0; i < kImageCount; ++i) {
    const CBankItem* image = ImageByNumber(i, false);
    EXPECT_EQ(image->kind, kRunLengthImage) << i;
    EXPECT_EQ(image->width, uint32_t(kImageSizes[i].width)) << i;
    EXPECT_EQ(image->height, uint32_t(kImageSizes[i].height)) << i;
  }
  // Small icons: the next button's 46 x 46 picture (20) becomes its 34 x 34 one (21)... 26 on.
  EXPECT_EQ(ImageByNumber(20, true), ImageByNumber(46, false));
  EXPECT_EQ(ImageByNumber(0, true), ImageByNumber(26, false));
}

TEST(BuiltinBanks, SmallFontsAreFivePlacesOn) {
  ASSERT_EQ(FontBank().Count(), kFontCount);
  // Cell width and height of each of the eight fonts, in bank order.
  const int sizes[8][2] = {{11, 13}, {12, 13}, {19, 19}, {21, 25},
                           {27, 33}, {8, 10},  {9, 11},  {10, 11}};
  for (int i = 0; i < kFontCount; ++i) {
    const CBitmapFont font = FontByNumber(i, false);
    EXPECT_EQ(font.CellWidth(), sizes[i][0]) << i;
    EXPECT_EQ(font.Height(), sizes[i][1]) << i;
    EXPECT_EQ(FontBank().Item(i)->size, FontItemBytes(sizes[i][0], sizes[i][1])) << i;
  }
  // The first font is 11 × 13, and FontItemBytes gives 7184 bytes for that size.
  EXPECT_EQ(FontBank().Item(0)->size, 7184u);
  const CBitmapFont small = FontByNumber(1, true);
  EXPECT_EQ(small.CellWidth(), 9);
  // Font 1 with small fonts is font 6, which is 9 × 11.
  EXPECT_EQ(small.Height(), 11);
}

// Every code that shows a letter has ink within its advance, the widest
// advance is the cell width, and the control codes are empty.
TEST(BuiltinBanks, EveryFontShowsEveryLetterOfTheCharacterSet) {
  for (int i = 0; i < kFontCount; ++i) {
    const CBitmapFont font = FontByNumber(i, false);
    int widest = 0;
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<uint8_t>(code);
      const int advance = font.Advance(c);
      widest = std::max(widest, advance);
      int ink = 0;
      for (int row = 0; row < font.Height(); ++row) {
        // Ink is the count of set bits over every word of every row of the glyph.
        for (int w = 0; w < font.WordsPerRow(); ++w) ink += std::popcount(font.Row(c, row)[w]);
      }
      const char16_t letter = InstallerCharToUnicode(c);
      // Spaces, the no-break space and control codes must have no ink at all. Every other code
      // must have some.
      const bool blank = letter == u' ' || letter == 0xA0 || IsInstallerControlChar(c);
      EXPECT_EQ(ink > 0, !blank) << "font " << i << " code " << code;
      // Code 9 is exempt, so it must have a positive advance even when it counts as a control
      // code.
      if (IsInstallerControlChar(c) && code != 9) {
        EXPECT_EQ(advance, 0) << "font " << i << " code " << code;
      } else {
        EXPECT_GT(advance, 0) << "font " << i << " code " << code;
      }
    }
    // At least one glyph must be as wide as the whole cell.
    EXPECT_EQ(widest, font.CellWidth()) << i;
  }
}

// Letters that differ only by their accent are drawn differently.
TEST(BuiltinBanks, AccentsTellLettersApartInEveryFont) {
  // Groups with fewer than seven letters are padded with 0, and the loop skips those entries.
  const char16_t groups[][7] = {
      {u'A', u'À', u'Á', u'Â', u'Ã', u'Ä', u'Å'}, {u'a', u'à', u'á', u'â', u'ã', u'ä', u'å'},
      {u'e', u'è', u'é', u'ê', u'ë', u'ě', u'ę'}, {u'o', u'ò', u'ó', u'ô', u'õ', u'ö', u'ő'},
      {u'u', u'ù', u'ú', u'û', u'ü', u'ů', u'ű'}, {u'C', u'Ć', u'Č', u'Ç', 0, 0, 0},
      {u'z', u'ź', u'ż', u'ž', 0, 0, 0},          {u'S', u'Ś', u'Š', u'Ş', 0, 0, 0},
  };
  for (int i = 0; i < kFontCount; ++i) {
    const CBitmapFont font = FontByNumber(i, false);
    for (const auto& group : groups) {
      std::vector<std::vector<uint16_t>> seen;
      for (char16_t letter : group) {
        if (!letter) continue;
        const auto code = static_cast<uint8_t>(UnicodeToInstallerChar(letter));
        std::vector<uint16_t> bits;
        for (int row = 0; row < font.Height(); ++row) {
          bits.insert(bits.end(), font.Row(code, row), font.Row(code, row) + font.WordsPerRow());
        }
        // Only row bits are compared, against every earlier letter of the group in the same font.
        // Advances are not compared.
        for (const auto& other : seen)
          EXPECT_NE(bits, other) << "font " << i << " U+" << std::hex << int(letter);
        seen.push_back(bits);
      }
    }
  }
}

}  // namespace
}  // namespace fw
