// The installer character set as two constant tables.
#include "localisation/installer_charset.h"

#include <algorithm>
#include <array>

namespace fw {
namespace {

// Code -> letter. Codes not listed below show the Latin-1 letter of the same
// number (32-127 are ASCII).
constexpr std::array<char16_t, 256> MakeCodeToUnicode() {
  std::array<char16_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<char16_t>(c);
  // Letters in control positions; 8, 9, 10, 13 and 27 stay controls.
  constexpr char16_t kLow[32] = {
      0x0000, 0x0102, 0x0104, 0x0106, 0x010C, 0x010E, 0x0118, 0x011A,  //  0 . Ă Ą Ć Č Ď Ę Ě
      0x0008, 0x0009, 0x000A, 0x013E, 0x0141, 0x000D, 0x0143, 0x0147,  //  8 . . . ľ Ł . Ń Ň
      0x0111, 0x0103, 0x0105, 0x0107, 0x010D, 0x010F, 0x0119, 0x011B,  // 16 đ ă ą ć č ď ę ě
      0x0139, 0x013A, 0x013D, 0x001B, 0x0142, 0x0150, 0x0144, 0x0148,  // 24 Ĺ ĺ Ľ . ł Ő ń ň
  };
  // The C1 range: code page 1252 where it has a sign, letters in its gaps and
  // in place of the signs the set drops.
  constexpr char16_t kC1[32] = {
      0x20AC, 0x0154, 0x201A, 0x0155, 0x201E, 0x2026, 0x015A, 0x015E,  // 128 € Ŕ ‚ ŕ „ … Ś Ş
      0x0162, 0x016E, 0x0160, 0x2039, 0x0152, 0x0170, 0x017D, 0x0179,  // 136 Ţ Ů Š ‹ Œ Ű Ž Ź
      0x0151, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144 ő ‘ ’ “ ” • – —
      0x0163, 0x2122, 0x0161, 0x203A, 0x0153, 0x0171, 0x017E, 0x0178,  // 152 ţ ™ š › œ ű ž Ÿ
  };
  for (int c = 0; c < 32; ++c) {
    map[c] = kLow[c];
    map[128 + c] = kC1[c];
  }
  // Latin-1 signs given up for letters.
  map[164] = 0x0158;  // Ř
  map[165] = 0x0159;  // ř
  map[166] = 0x015B;  // ś
  map[167] = 0x015F;  // ş
  map[168] = 0x0164;  // Ť
  map[172] = 0x016F;  // ů
  map[175] = 0x017A;  // ź
  map[184] = 0x0165;  // ť
  map[215] = 0x017B;  // Ż
  map[247] = 0x017C;  // ż
  return map;
}

constexpr std::array<char16_t, 256> kCodeToUnicode = MakeCodeToUnicode();

struct Pair {
  char16_t code_point;
  uint8_t code;
};

// Every code point the set holds outside the identity ranges, sorted for
// bisection: the letters of the table above that are not their own code, and
// the Latin-1 signs that fold onto another code.
struct SortedPairs {
  std::array<Pair, 256> pairs{};
  int count = 0;
};

constexpr SortedPairs MakePairs() {
  SortedPairs sorted;
  for (int c = 0; c < 256; ++c) {
    if (kCodeToUnicode[c] != c) {
      sorted.pairs[sorted.count++] = {kCodeToUnicode[c], static_cast<uint8_t>(c)};
    }
  }
  constexpr Pair kFolded[] = {
      {0x00A4, 32}, {0x00A5, 32}, {0x00A6, 124}, {0x00A7, 32}, {0x00AC, 32}, {0x00AF, 32},
      {0x00D7, 42}, {0x00F7, 47}, {0x0192, 32},  {0x2020, 32}, {0x2021, 32}, {0x2030, 32},
  };
  for (const Pair& p : kFolded) sorted.pairs[sorted.count++] = p;
  std::sort(sorted.pairs.begin(), sorted.pairs.begin() + sorted.count,
            [](const Pair& a, const Pair& b) { return a.code_point < b.code_point; });
  return sorted;
}

constexpr SortedPairs kPairs = MakePairs();
// 26 letters in control positions, 32 in the C1 range, 10 in Latin-1
// positions and 12 folded signs.
static_assert(kPairs.count == 80);

// Code points that are their own code.
constexpr bool IsIdentity(char32_t u) {
  switch (u) {
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1B:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAD:
    case 0xAE:
      return true;
    default:
      return (u >= 0x20 && u <= 0x7F) ||
             (u >= 0xB0 && u <= 0xFF && u != 0xB8 && u != 0xD7 && u != 0xF7);
  }
}

}  // namespace

char16_t InstallerCharToUnicode(uint8_t code) { return kCodeToUnicode[code]; }

int UnicodeToInstallerChar(char32_t code_point) {
  if (IsIdentity(code_point)) return static_cast<int>(code_point);
  const Pair* begin = kPairs.pairs.data();
  const Pair* end = begin + kPairs.count;
  const Pair* it = std::lower_bound(begin, end, code_point,
                                    [](const Pair& p, char32_t u) { return p.code_point < u; });
  return it != end && it->code_point == code_point ? it->code : -1;
}

bool IsInstallerControlChar(uint8_t code) {
  switch (code) {
    case 0:
    case 8:
    case 9:
    case 10:
    case 13:
    case 27:
    case 127:
      return true;
    default:
      return false;
  }
}

}  // namespace fw
