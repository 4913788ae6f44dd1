/*
 * Tests a UTF-8 round trip of one- to four-byte sequences and the replacement of ill-formed input.
 * Also tests case folding over Latin, Greek and Cyrillic, and Windows-style wildcard matching,
 * including the ".*" rule and an empty pattern.
 */
#include "platform/unicode.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Unicode, ConvertsBothWaysAndReplacesIllFormedInput) {
  // Holds two-, three- and four-byte sequences; the last becomes a surrogate pair in UTF-16.
  const std::string text = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");        // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD");      // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xFF"
                        "b"),
            u"\uFFFD"
            "b");
  // A lone high surrogate encodes as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Unicode, FoldsLatinGreekAndCyrillicLetters) {
  EXPECT_TRUE(EqualsIgnoreCase(u"DiskOnChip", u"DISKONCHIP"));
  EXPECT_TRUE(EqualsIgnoreCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  EXPECT_TRUE(EqualsIgnoreCase(u"\u0142\u00f3d\u017a", u"\u0141\u00d3D\u0179"));
  EXPECT_TRUE(EqualsIgnoreCase(u"\u043c\u0438\u0440", u"\u041c\u0418\u0420"));
  EXPECT_FALSE(EqualsIgnoreCase(u"a", u"ab"));
  EXPECT_EQ(FoldCase(u'\u00f7'), u'\u00f7');
  EXPECT_LT(CompareIgnoreCase(u"abc", u"ABD"), 0);
}

TEST(Unicode, MatchesWindowsWildcards) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"*.*", u"noext", true},
      {u"*.*", u"a.b.c", true},
      {u"*", u"anything", true},
      {u"*.zdb", u"MAPS.ZDB", true},
      {u"*.zdb", u"maps.zdb.bak", false},
      {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},
      {u"a*b*c", u"aXbYbZc", true},
      {u"a*b*c", u"aXbYbZ", false},
      {u"readme.*", u"README", true},
      {u"Kelbrin.rdb", u"KELBRIN.RDB", true},
      {u"", u"x", false},
  };
  // An empty pattern matches no non-empty name. "*.zdb" rejects "maps.zdb.bak" because the match
  // must reach the end of the name.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match)
        << Utf16ToUtf8(c.pattern) << " ~ " << Utf16ToUtf8(c.name);
  }
}

}  // namespace
}  // namespace platform
