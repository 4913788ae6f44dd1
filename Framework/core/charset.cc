// Upper-case maps and code conversions of the two string types.
#include <algorithm>
#include <array>

#include "core/string.h"
#include "platform/unicode.h"

namespace fw {
namespace {

// The narrow map covers code page 1252 and the Central European letters that
// the installer character set keeps in control and C1 positions.
constexpr std::array<unsigned char, 256> MakeNarrowUpper() {
  // Starts as the identity map, then shifts ASCII a–z and codes 224..254 down by 32.
  std::array<unsigned char, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<unsigned char>(c - 32);
  for (int c = 224; c <= 254; ++c) map[c] = static_cast<unsigned char>(c - 32);
  map[11] = 26;
  map[16] = 208;
  for (int c : {17, 18, 19, 20, 21, 22, 23, 28, 30, 31, 152, 154, 156, 157, 158}) {
    map[c] = static_cast<unsigned char>(c - 16);
  }
  map[25] = 24;
  map[131] = 129;
  map[144] = 29;
  map[165] = 164;
  for (int c : {166, 167, 175}) map[c] = static_cast<unsigned char>(c - 32);
  map[172] = 137;
  map[255] = 159;
  return map;
}
// Evaluated at compile time, so NarrowUpper is a single table lookup.
constexpr std::array<unsigned char, 256> kNarrowUpper = MakeNarrowUpper();

struct UpperPair {
  char16_t lower;
  char16_t upper;
};
// Must be sorted by lower, because WideUpper finds entries with lower_bound.
constexpr UpperPair kWideUpper[] = {
#include "wide_upper_table.inc"
};

// Code page 1252, 0x80..0x9F; the five unassigned codes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int UnicodeToCp1252(char16_t u) {
  // ASCII and 0xA0..0xFF have the same values in both sets; anything else is looked up among the
  // 32 high codes, and -1 means no match.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) return 0x80 + i;
  }
  return -1;
}

}  // namespace

char NarrowUpper(char c) { return static_cast<char>(kNarrowUpper[static_cast<unsigned char>(c)]); }

char16_t WideUpper(char16_t c) {
  // ASCII letters are shifted directly, and other ASCII characters are returned unchanged without
  // a search.
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 128) return c;
  const auto* end = std::end(kWideUpper);
  const auto* found = std::lower_bound(std::begin(kWideUpper), end, c,
                                       [](const UpperPair& p, char16_t v) { return p.lower < v; });
  // Characters with no entry are returned unchanged.
  return found != end && found->lower == c ? found->upper : c;
}

char16_t Cp1252ToUnicode(unsigned char c) {
  return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

CWideString NarrowToWide(const CNarrowString& text) {
  const int n = text.Length();
  // An empty input yields a default-constructed string.
  if (n == 0) return CWideString();
  CWideString wide = CWideString::OfLength(n, false);
  char16_t* out = wide.MutableText();
  const char* in = text.Text();
  for (int i = 0; i < n; ++i) out[i] = Cp1252ToUnicode(static_cast<unsigned char>(in[i]));
  return wide;
}

CNarrowString WideToNarrow(const CWideString& text) {
  const int n = text.Length();
  if (n == 0) return CNarrowString();
  CNarrowString narrow = CNarrowString::OfLength(n, false);
  char* out = narrow.MutableText();
  const char16_t* in = text.Text();
  for (int i = 0; i < n; ++i) {
    const int c = UnicodeToCp1252(in[i]);
    // Characters that code page 1252 cannot hold become '?', so this conversion can lose
    // information.
    out[i] = static_cast<char>(c < 0 ? '?' : c);
  }
  return narrow;
}

CWideString Utf8ToWide(std::string_view text) {
  const std::u16string wide = platform::Utf8ToUtf16(text);
  // The UTF-16 length is narrowed to int for the constructor.
  return CWideString(wide.data(), static_cast<int>(wide.size()));
}

std::string WideToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::string WideToUtf8(const CWideString& text) { return WideToUtf8(text.View()); }

}  // namespace fw
