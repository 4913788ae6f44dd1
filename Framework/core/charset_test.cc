/*
 * Tests the character-set routines: upper-casing of narrow and wide characters, the round trip
 * between bytes and their code page 1252 characters, and UTF-8 conversion in both directions,
 * including how ill-formed input is replaced.
 */
#include <gtest/gtest.h>

#include "core/string.h"

namespace fw {
namespace {

TEST(NarrowUpper, MapsTheInstallerCharacterSet) {
  struct Case {
    int in, out;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {224, 192}, {247, 215},
      {254, 222}, {223, 223}, {11, 26},   {16, 208},  {17, 1},    {23, 7},
      {28, 12},   {30, 14},   {31, 15},   {152, 136}, {154, 138}, {158, 142},
      {25, 24},   {131, 129}, {144, 29},  {165, 164}, {166, 134}, {167, 135},
      {175, 143}, {172, 137}, {255, 159}, {0, 0},     {24, 24},   {200, 200},
  };
  for (const auto& c : cases) {
    // NarrowUpper takes a char, which may be signed, so the result is cast back to unsigned char
    // before it is compared with the 0 to 255 values in the table.
    EXPECT_EQ(static_cast<unsigned char>(NarrowUpper(static_cast<char>(c.in))), c.out) << c.in;
  }
}

TEST(WideUpper, MapsLatinLettersOnly) {
  struct Case {
    char16_t in, out;
  } cases[] = {
      {u'a', u'A'},           {u'1', u'1'},           {u'\u0131', u'I'},
      {u'\u017F', u'S'},      {u'\u01C5', u'\u01C4'}, {u'\u00FF', u'\u0178'},
      {u'\u00E9', u'\u00C9'}, {u'\u24D0', u'\u24B6'}, {u'\uFF41', u'\uFF21'},
      {u'\u03B1', u'\u03B1'}, {u'\u0430', u'\u0430'}, {u'\u00B5', u'\u00B5'},
      {u'\u00F7', u'\u00F7'}, {u'\u4E2D', u'\u4E2D'},
  };
  for (const auto& c : cases) EXPECT_EQ(WideUpper(c.in), c.out) << int(c.in);
}

TEST(CodePage1252, RoundTripsEveryByte) {
  char all[256];
  // Byte 0 is replaced by 1, so every other byte value sits at its own index and the round trip
  // covers 255 distinct values.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i == 0 ? 1 : i);
  CNarrowString narrow(all, 256);
  CWideString wide = NarrowToWide(narrow);
  // 0x80 and 0x9F map to characters outside Latin-1, while 0xE9 keeps its own value as a UTF-16
  // unit.
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x9F], u'\u0178');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  EXPECT_TRUE(WideToNarrow(wide) == narrow);
  // Characters with no code page 1252 byte each become one '?'.
  EXPECT_STREQ(WideToNarrow(CWideString(u"\u4E2D\u0141")).Text(), "??");
  EXPECT_EQ(NarrowToWide(CNarrowString()).Length(), 0);
}

TEST(Utf8, ConvertsBothWaysAndReplacesIllFormedInput) {
  EXPECT_EQ(Utf8ToWide("Gen\xC3\xA8ve \xE4\xB8\xAD \xF0\x9F\x98\x80").View(),
            u"Gen\u00E8ve \u4E2D \U0001F600");
  // A lead byte cut off at the end of the input yields a single U+FFFD.
  EXPECT_EQ(Utf8ToWide("a\xC3").View(), u"a\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80").View(), u"\uFFFD");  // an encoded surrogate
  EXPECT_EQ(Utf8ToWide("\xC0\xAF").View(), u"\uFFFD");      // overlong
  EXPECT_EQ(WideToUtf8(CWideString(u"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
  // The length 2 keeps the lone high surrogate and the 'x'; the surrogate is written as the three
  // UTF-8 bytes of U+FFFD.
  EXPECT_EQ(WideToUtf8(std::u16string_view(u"\xD800x", 2)), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace fw
