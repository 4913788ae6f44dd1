/*
 * Unit tests for the narrow and wide strings: empty input, block sharing and copy-on-write, the
 * capacity growth table, comparison, editing, number conversion, search and the block cache. Tests
 * in the StringCache fixture run the cleanup list before and after, so each one starts with no
 * caches and leaves none behind.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/ref_object.h"

namespace fw {
namespace {

using N = CNarrowString;
using W = CWideString;

// Each test that looks at the caches starts from new, empty ones.
class StringCache : public ::testing::Test {
 protected:
  void SetUp() override { CCleanupList::RunCleanup(); }
  void TearDown() override { CCleanupList::RunCleanup(); }
};

TEST(String, NullAndEmptyTextsGiveTheEmptyString) {
  // Every way of making an empty string, including a null text and a negative length, must leave
  // the string without a block.
  for (const N& s : {N(nullptr), N(""), N("abc", 0), N("abc", -3), N::OfLength(0, true)}) {
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.BlockAddress(), nullptr);
  }
  EXPECT_EQ(W(u"").Length(), 0);
  EXPECT_EQ(N::Concatenate(N(), N()).BlockAddress(), nullptr);
}

TEST(String, CopiesShareTheBlockUntilOneChanges) {
  N a("route");
  N b("route");
  EXPECT_TRUE(a == b);
  // Equal text from two constructions still means two blocks; only copying shares one.
  EXPECT_NE(a.BlockAddress(), b.BlockAddress());
  N c = a;
  EXPECT_EQ(c.BlockAddress(), a.BlockAddress());
  EXPECT_EQ(a.BlockCount(), 2);
  // The append moves c onto a new block, which drops a's count back to 1.
  c.Append('s');
  EXPECT_STREQ(a.Text(), "route");
  EXPECT_STREQ(c.Text(), "routes");
  EXPECT_EQ(a.BlockCount(), 1);
}

TEST(String, ClearDropsASharedBlockButKeepsASoleOne) {
  N a("map");
  N b = a;
  b.Clear();
  EXPECT_EQ(b.BlockAddress(), nullptr);
  EXPECT_EQ(a.BlockCount(), 1);
  const void* block = a.BlockAddress();
  a.Clear();
  EXPECT_EQ(a.BlockAddress(), block);
  EXPECT_EQ(a.Length(), 0);
}

TEST(String, GrowthRuleGivesTheDocumentedCapacities) {
  std::vector<int> narrow, wide;
  N n;
  W w;
  for (int len = 1; len <= 1100; ++len) {
    n.Append('x');
    w.Append(u'x');
    // Records each new capacity as the strings grow one character at a time. Narrow sizes double
    // from 32 to 512 bytes and then grow in 512-byte steps, minus the 16-byte overhead; wide
    // values are the same byte sizes halved.
    if (narrow.empty() || narrow.back() != n.Capacity()) narrow.push_back(n.Capacity());
    if (wide.empty() || wide.back() != w.Capacity()) wide.push_back(w.Capacity());
  }
  EXPECT_EQ(narrow, (std::vector<int>{16, 48, 112, 240, 496, 1008, 1520}));
  EXPECT_EQ(wide, (std::vector<int>{8, 24, 56, 120, 248, 504, 760, 1016, 1272}));
  // 500 narrow characters need 516 bytes, which round up to 1024 and so give 1008 characters.
  EXPECT_EQ(N::GrownCapacity(0, 500), 1008);
}

TEST(String, ComparisonIsBytewiseOnUnsignedCharacters) {
  EXPECT_LT(N::Compare(N("abc"), N("abd")), 0);
  EXPECT_EQ(N::Compare(N("abc"), N("abc")), 0);
  EXPECT_EQ(N::Compare(N("b"), N("a")), 1);
  // Characters compare as unsigned, so code 233 sorts above 'z' (122).
  EXPECT_GT(N::Compare(N("\xE9"), N("z")), 0);  // 233 is above 'z'
  EXPECT_EQ(N::Compare(N("Stra\xDF"
                         "e"),
                       N("STRA\xDF"
                         "E"),
                       false),
            0);
  EXPECT_NE(N::Compare(N("abc"), N("ABC"), true), 0);
  EXPECT_EQ(W::Compare(W(u"\u0111"), W(u"\u0110"), false), 0);
  // Comparison goes by characters, not by numeric value, so "10" sorts before "2".
  EXPECT_TRUE(N("1") < N("10"));
  EXPECT_TRUE(N("10") < N("2"));
}

TEST(String, InsertEraseSubstringAndTail) {
  N s("navigation");
  s.Insert(0, "car ", 4);
  EXPECT_STREQ(s.Text(), "car navigation");
  s.Insert(3, "x", 0);
  EXPECT_STREQ(s.Text(), "car navigation");
  s.Erase(0, 4);
  EXPECT_STREQ(s.Text(), "navigation");
  s.Erase(2, 0);
  s.Erase(2, -1);
  EXPECT_STREQ(s.Text(), "navigation");
  EXPECT_STREQ(s.Substring(2, 3).Text(), "vig");
  EXPECT_STREQ(s.Substring(3).Text(), "igation");
  EXPECT_STREQ(s.Tail(8).Text(), "on");
  // Inserting a piece of the string into itself.
  s.Insert(0, s.Text() + 8, 2);
  EXPECT_STREQ(s.Text(), "onnavigation");
}

TEST(String, TrimRemovesSetCharactersFromTheChosenEnds) {
  struct Case {
    const char* text;
    bool left, right;
    const char* result;
  } cases[] = {
      {"  map  ", true, true, "map"},    {"  map  ", false, true, "  map"},
      {"  map  ", true, false, "map  "}, {"     ", true, true, ""},
      {"map", true, true, "map"},
  };
  for (const auto& c : cases) {
    N s(c.text);
    s.Trim(" ", c.left, c.right);
    EXPECT_STREQ(s.Text(), c.result) << '"' << c.text << '"';
  }
  // A null set leaves the text unchanged, and a string without a block stays empty.
  N s(" x ");
  s.Trim(nullptr);
  EXPECT_STREQ(s.Text(), " x ");
  N null;
  null.Trim(" ");
  EXPECT_EQ(null.Length(), 0);
}

TEST(String, ReplaceAllScansWithoutOverlap) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* with;
    bool cs;
    const char* result;
  } cases[] = {
      {"a.b.c", ".", "\\", true, "a\\b\\c"},
      {"aaa", "aa", "b", true, "ba"},
      {"Map MAP map", "map", "x", false, "x x x"},
      {"Map MAP map", "map", "x", true, "Map MAP x"},
      {"abc", "", "x", true, "abc"},
      {"ab", "abc", "x", true, "ab"},
  };
  // "aaa" shows the scan without overlap; an empty pattern and a pattern longer than the text
  // change nothing.
  for (const auto& c : cases) {
    N s(c.text);
    s.ReplaceAll(N(c.pattern), N(c.with), c.cs);
    EXPECT_STREQ(s.Text(), c.result) << c.text << " / " << c.pattern;
  }
}

TEST(String, ToUpperTurnsSharpSIntoTwoLetters) {
  N s("stra\xDF"
      "e");
  s.ToUpper();
  EXPECT_STREQ(s.Text(), "STRASSE");
  EXPECT_EQ(s.Length(), 7);
  N shared("gro\xDF");
  // The copy is detached before uppercasing, so the original keeps its lowercase text.
  N copy = shared;
  copy.ToUpper();
  EXPECT_STREQ(copy.Text(), "GROSS");
  EXPECT_STREQ(shared.Text(), "gro\xDF");
  W w(u"stra\u00DFe \u0142\u00F3d\u017A");
  w.ToUpper();
  EXPECT_EQ(w.View(), u"STRASSE \u0141\u00D3D\u0179");
}

TEST(String, FillResizeAndReserve) {
  N s("abcdef");
  N shared = s;
  s.Fill('-', 1, 2);
  EXPECT_STREQ(s.Text(), "a--def");
  EXPECT_STREQ(shared.Text(), "abcdef");

  N t = shared;
  t.Resize(3);  // shared: private copy
  EXPECT_STREQ(t.Text(), "abc");
  EXPECT_STREQ(shared.Text(), "abcdef");
  const void* block = shared.BlockAddress();
  // Dropping t leaves shared as the sole owner, so the next Resize works in place.
  t = N();
  shared.Resize(2);  // sole owner: only the terminator moves
  EXPECT_EQ(shared.BlockAddress(), block);
  EXPECT_STREQ(shared.Text(), "ab");
  shared.Resize(4);
  EXPECT_EQ(shared.Length(), 4);
  EXPECT_EQ(shared.Text()[4], 0);
  shared.Resize(0);
  EXPECT_EQ(shared.Length(), 0);

  N r("xy");
  r.Reserve(300);
  EXPECT_GE(r.Capacity(), 300);
  EXPECT_STREQ(r.Text(), "xy");
}

TEST(String, ToIntegerAcceptsOnlyPlainDecimals) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"123", true, 123},
      {"-45", true, -45},
      {"-", true, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"+1", false, 0},
      {"12345678901", false, 0},
      {"4294967295", true, -1},
      {"-2147483648", true, INT32_MIN},
      {"1\xB2", false, 0},
      {" 1", false, 0},
  };
  // A lone '-' has no digits and yields 0. Ten digits pass the length check and build up unsigned,
  // so "4294967295" yields -1. A byte above '9' such as 0xB2 is refused.
  for (const auto& c : cases) {
    int32_t value = 777;
    EXPECT_EQ(N(c.text).ToInteger(&value), c.ok) << c.text;
    // A failed parse must leave the preset 777.
    EXPECT_EQ(value, c.ok ? c.value : 777) << c.text;
  }
}

TEST(String, FromIntegerWritesDecimalText) {
  EXPECT_STREQ(N::FromInteger(0).Text(), "0");
  EXPECT_STREQ(N::FromInteger(-7).Text(), "-7");
  EXPECT_STREQ(N::FromInteger(INT32_MIN).Text(), "-2147483648");
  EXPECT_EQ(N::FromInteger(INT32_MIN).Length(), 11);
  EXPECT_EQ(W::FromInteger(458754).View(), u"458754");
}

TEST(String, FindLooksForwardFromStart) {
  W w(u"a,b,c");
  EXPECT_EQ(w.Find(u','), 1);
  EXPECT_EQ(w.Find(u',', 2), 3);
  EXPECT_EQ(w.Find(u',', 4), -1);
  EXPECT_EQ(w.FindLast(u','), 3);
  EXPECT_EQ(N("abcabc").Find(N("ca")), 2);
}

TEST_F(StringCache, BlocksOf32To1024CharactersAreCachedUpToTen) {
  for (int capacity : {31, 1025}) {
    { N s = N::OfLength(capacity, true); }
    EXPECT_EQ(CachedBlockCount(false), 0) << capacity;
  }
  { N s = N::OfLength(32, true); }
  EXPECT_EQ(CachedBlockCount(false), 1);
  { N s = N::OfLength(1024, true); }
  EXPECT_EQ(CachedBlockCount(false), 2);

  std::vector<N> many;
  // The first string takes the 1024 head. The 32 block then heads the cache but is too small for
  // 40, so the other ten strings get fresh blocks. On clear, the 32 block still holds one node,
  // nine free nodes take nine of the eleven blocks, and the rest are freed: ten in all.
  for (int i = 0; i < 11; ++i) many.push_back(N::OfLength(40, true));
  // The 1024 block at the head was handed out again; the 32 one behind it is too small.
  EXPECT_EQ(CachedBlockCount(false), 1);
  many.clear();
  EXPECT_EQ(CachedBlockCount(false), 10);
  // The wide cache is separate and holds nothing.
  EXPECT_EQ(CachedBlockCount(true), 0);
}

TEST_F(StringCache, OnlyTheHeadOfTheCacheIsConsidered) {
  { N s = N::OfLength(1024, true); }
  N small("0123456789");
  // The 1024 block cached just above is the head and large enough, so a ten-character string gets
  // all of it.
  EXPECT_EQ(small.Capacity(), 1024);
  {
    N a = N::OfLength(1024, true);
    N b = N::OfLength(40, true);
    a = N();
    b = N();  // the head holds 40 now, with 1024 behind it
  }
  // The 40-character head is too small, so a fresh block of exactly 2000 is made and both cached
  // blocks stay.
  N big = N::OfLength(2000, false);
  EXPECT_EQ(big.Capacity(), 2000);
  EXPECT_EQ(CachedBlockCount(false), 2);
}

TEST_F(StringCache, CachesRegisterForCleanup) {
  // After the fixture's cleanup no cache exists; the first narrow string and the first wide string
  // each create and register one.
  EXPECT_EQ(CCleanupList::Count(), 0);
  N n("a");
  W w(u"a");
  EXPECT_EQ(CCleanupList::Count(), 2);
}

TEST(String, AppendingAStringToItself) {
  N s("ab");
  // Appending s to itself goes through Append's copy, while appending s.Text() passes a pointer
  // into the block, which Insert detects.
  s.Append(s);
  EXPECT_STREQ(s.Text(), "abab");
  s.Append(s.Text());
  EXPECT_STREQ(s.Text(), "abababab");
}

}  // namespace
}  // namespace fw
