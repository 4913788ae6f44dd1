/*
 * Checks that CompareIndexKeys orders keys exactly as a byte-by-byte comparison of their
 * zero-terminated copies would, for both index kinds. Catalog keys are compared after each byte
 * goes through NarrowUpper. Reference is the oracle. The test runs a fixed list of awkward pairs
 * in both orders, then 20000 random pairs built to share long prefixes.
 */
#include "storage/table_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace fw {
namespace {

// The order of index keys, byte by byte as the terminated copies compare.
int Reference(IndexKind kind, const std::string& a, const std::string& b) {
  // Bytes past the end read as 0, so a zero inside a string ends the comparison just as its
  // terminator would. For example, "abc\0x" against "abc" meets 0 and 0 at index 3 and returns 0.
  for (size_t i = 0;; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Catalog keys fold both bytes through NarrowUpper first, so only the folded bytes decide.
    if (kind == IndexKind::kCatalog) {
      x = static_cast<unsigned char>(NarrowUpper(static_cast<char>(x)));
      y = static_cast<unsigned char>(NarrowUpper(static_cast<char>(y)));
    }
    // Bytes compare as unsigned, so "\xff\x80" sorts after "\x7f".
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

TEST(IndexKeys, CompareAsTheirTerminatedCopiesWouldWordByWordOrNot) {
  const std::string z(1, '\0');
  const std::string cases[][2] = {
      {"", ""},
      {"", "a"},
      {"a", "b"},
      {"KLB_TEXT_1", "KLB_TEXT_10"},
      {"KLB_TEXT_12", "KLB_TEXT_2"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefgh", "abcdefghi"},
      {"abcdefghijklmnop", "abcdefghijklmnoq"},
      {"abc" + z + "x", "abc"},
      {"abc" + z + "x", "abc" + z + "y"},
      {"abcdefgh" + z + "1", "abcdefgh"},
      {"\xff\x80", "\x7f"},
      {"black", "Black"},
      {"KLB_ELEMENT_7_POS_X", "KLB_ELEMENT_7_POS_Y"},
      {z, ""},
      {"a" + z, "a"},
      {"abcdefg\xe9", "abcdefgh"},
  };
  for (const auto& c : cases) {
    for (IndexKind kind : {IndexKind::kStringTable, IndexKind::kCatalog}) {
      EXPECT_EQ(CompareIndexKeys(kind, c[0], c[1]), Reference(kind, c[0], c[1]))
          << c[0] << " / " << c[1];
      // Each pair is also checked reversed, so the sign of the result is tested and not only
      // equality.
      EXPECT_EQ(CompareIndexKeys(kind, c[1], c[0]), Reference(kind, c[1], c[0]))
          << c[1] << " / " << c[0];
    }
  }
  // Texts from a small alphabet with zeros, so that words often agree.
  std::mt19937 rng(3);
  // The zero and the high byte 0xe9 exercise terminator handling and unsigned ordering.
  const char alphabet[] = {'a', 'b', 'A', '\0', '\xe9', '_'};
  for (int i = 0; i < 20000; ++i) {
    std::string a, b;
    for (int n = rng() % 20; n > 0; --n) a += alphabet[rng() % 6];
    // b is a prefix of a plus up to three random characters, so most pairs agree for a long run
    // and differ late, at a zero, or only in length.
    b = a.substr(0, rng() % (a.size() + 1));
    for (int n = rng() % 4; n > 0; --n) b += alphabet[rng() % 6];
    for (IndexKind kind : {IndexKind::kStringTable, IndexKind::kCatalog}) {
      ASSERT_EQ(CompareIndexKeys(kind, a, b), Reference(kind, a, b)) << i;
    }
  }
}

}  // namespace
}  // namespace fw
