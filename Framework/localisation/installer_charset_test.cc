/*
 * Checks the installer charset tables: chosen letters map to their documented codes, code points
 * outside the set give -1, every code from 1 to 255 round-trips through its letter, and exactly
 * seven codes count as controls.
 */
#include "localisation/installer_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

// Code points of a short UTF-8 literal (the letters below are all two or three bytes).
std::u32string Letters(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // Lead bytes below 0x80 stand alone, those below 0xE0 take one continuation byte and the rest
    // two; nothing is validated, so only well-formed one- to three-byte input may be passed.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : 2;
    // Keeps 5 payload bits of a two-byte lead and 4 of a three-byte lead; for example 'Ł' = C5 81
    // gives (0x05 << 6) | 0x01 = 0x141.
    char32_t u = extra == 0 ? b : b & (extra == 1 ? 0x1F : 0x0F);
    for (int k = 1; k <= extra; ++k) u = u << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(u);
    i += 1 + extra;
  }
  return out;
}

TEST(InstallerCharset, PlacesCentralEuropeanLettersWhereTheSetKeepsThem) {
  // Each group lists its letters in order with the code each must map to; the last group checks a
  // word that mixes moved letters (Ł, ź) with identity ones (ó, d).
  struct Group {
    const char* letters;
    std::vector<int> codes;
  } groups[] = {
      {"ĂĄĆČĎĘĚľŁŃŇđăąćčďęěĹĺĽłŐńň", {1,  2,  3,  4,  5,  6,  7,  11, 12, 14, 15, 16, 17,
                                      18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31}},
      {"€Ŕ‚ŕ„…ŚŞŢŮŠ‹ŒŰŽŹő‘’“”•–—ţ™š›œűžŸ",
       {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
        144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159}},
      {"ŘřśşŤťůźŻż", {164, 165, 166, 167, 168, 184, 172, 175, 215, 247}},
      {"\u00A0¡¢£©ª«\u00AD®", {160, 161, 162, 163, 169, 170, 171, 173, 174}},
      {"¤¥§¬¯ƒ†‡‰¦×÷", {32, 32, 32, 32, 32, 32, 32, 32, 32, 124, 42, 47}},
      {"\b\t\n\r\x1B", {8, 9, 10, 13, 27}},
      {"Łódź", {12, 0xF3, 0x64, 175}},
  };
  for (const Group& g : groups) {
    std::u32string letters = Letters(g.letters);
    // A count mismatch means the literal did not decode as expected, which would misalign the
    // pairwise checks.
    ASSERT_EQ(letters.size(), g.codes.size()) << g.letters;
    for (size_t i = 0; i < letters.size(); ++i) {
      EXPECT_EQ(UnicodeToInstallerChar(letters[i]), g.codes[i]) << g.letters << " #" << i;
    }
  }
}

TEST(InstallerCharset, HoldsTheIdentityRangesAndNothingElse) {
  struct Case {
    char32_t u;
    int code;
  } cases[] = {
      {U' ', 32},   {U'~', 126},  {0x7F, 127},  {0xB0, 0xB0},  {0xB7, 0xB7},
      {0xB9, 0xB9}, {0xD6, 0xD6}, {0xD8, 0xD8}, {0xF6, 0xF6},  {0xF8, 0xF8},
      {0xFF, 0xFF}, {0x00, -1},   {0x01, -1},   {0x1F, -1},    {0x80, -1},
      {0x9F, -1},   {0xA8, -1},   {0xB8, -1},   {0x100, -1},   {0x166, -1},
      {0x2C7, -1},  {0x4E2D, -1}, {0xFFFD, -1}, {0x1F600, -1}, {0x10000 + 0x41, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnicodeToInstallerChar(c.u), c.code) << std::hex << uint32_t{c.u};
}

TEST(InstallerCharset, EveryCodeButZeroComesBackFromItsLetter) {
  for (int code = 1; code < 256; ++code) {
    char16_t u = InstallerCharToUnicode(static_cast<uint8_t>(code));
    EXPECT_EQ(UnicodeToInstallerChar(u), code) << code;
  }
  // Code 0 is left out of the loop above: U+0000 is not held directly, so 0 does not round-trip.
  EXPECT_EQ(InstallerCharToUnicode(0), 0);
  EXPECT_EQ(InstallerCharToUnicode(0xE9), u'é');
  EXPECT_EQ(InstallerCharToUnicode(0x80), u'€');
}

TEST(InstallerCharset, NamesTheControlCodes) {
  int controls = 0;
  for (int code = 0; code < 256; ++code) {
    bool control = IsInstallerControlChar(static_cast<uint8_t>(code));
    controls += control;
    char16_t u = InstallerCharToUnicode(static_cast<uint8_t>(code));
    // A code is a control exactly when its letter is below U+0020 or is U+007F.
    EXPECT_EQ(control, u < 0x20 || u == 0x7F) << code;
  }
  EXPECT_EQ(controls, 7);
}

}  // namespace
}  // namespace fw
