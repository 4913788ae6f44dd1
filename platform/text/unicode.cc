/*
 * Converts text between UTF-8 and UTF-16 and folds UTF-16 units to upper case for comparing names
 * and matching wildcards. Decoding checks each sequence's length, shortest form, range and
 * surrogate status, and emits U+FFFD for anything that fails. Encoding joins surrogate pairs and
 * replaces lone surrogates. FoldCase underlies CompareIgnoreCase, EqualsIgnoreCase, FoldedCopy and
 * the wildcard matcher, so all of them compare the same folded units.
 */
#include "platform/unicode.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points above the BMP become a surrogate pair. For U+1F600, c - 0x10000 = 0xF600, which
// gives 0xD83D then 0xDE00.
void AppendUtf16(std::u16string* out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(c));
  }
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A greedy match with one backtrack point. On a mismatch after a '*', the star takes one more name
// unit and matching restarts just after it. Only the latest star is kept. Stars left at the
// pattern's end match an empty rest. For "a*b*c" against "aXbYbZ", the name runs out with 'c'
// unmatched, so the match fails.
bool MatchFrom(std::u16string_view p, std::u16string_view n) {
  size_t pi = 0, ni = 0;
  size_t star = std::u16string_view::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && FoldCase(p[pi]) == FoldCase(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::u16string_view::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // One unit per input byte is an upper bound, since no sequence yields more UTF-16 units than it
  // has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t c, minimum;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, minimum = 0x10000;
    } else {
      // A continuation byte or a byte from 0xF8 up in lead position becomes one U+FFFD, and
      // decoding resumes at the next byte.
      AppendUtf16(&out, kReplacement);
      ++i;
      continue;
    }
    int taken = 0;
    // Stops at the first byte that is not a continuation. A truncated sequence therefore consumes
    // only its own bytes, and the following lead byte is decoded afresh.
    while (taken < extra && i + 1 + taken < text.size() &&
           (static_cast<unsigned char>(text[i + 1 + taken]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + 1 + taken]) & 0x3F);
      ++taken;
    }
    i += 1 + taken;
    // Truncation, overlong forms (C0 80 decodes to 0, below the 0x80 minimum), values above
    // U+10FFFF and encoded surrogates each become a single U+FFFD.
    if (taken < extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      AppendUtf16(&out, kReplacement);
    } else {
      AppendUtf16(&out, c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one combines into one code point: 0xD83D 0xDE00 gives
    // 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = kReplacement;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Latin-1 small letters 0xE0 to 0xFE sit 0x20 above their capitals. 0xF7 has no case, and 0xFF
  // pairs with 0x178 instead.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c < 0x180) {
    // Latin Extended-A pairs: upper case on even units, except in the three
    // runs that start on an odd unit.
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These units have no partner under the even/odd pairing and are returned unchanged.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    const bool lower = odd_upper ? (c % 2 == 0) : (c % 2 == 1);
    return lower ? static_cast<char16_t>(c - 1) : c;
  }
  // Greek small letters fold down by 0x20, but 0x3C2 is left as it is. Cyrillic 0x430 to 0x44F
  // fold by 0x20, and 0x450 to 0x45F fold by 0x50 onto 0x400 to 0x40F.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common prefix is equal, the shorter string sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // The length check comes first, so strings of different sizes are never folded.
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

std::u16string FoldedCopy(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

bool MatchWildcard(std::u16string_view pattern, std::u16string_view name) {
  // "*" and "*.*" match every name, including names with no dot at all.
  if (pattern == u"*.*" || pattern == u"*") return true;
  if (MatchFrom(pattern, name)) return true;
  // Retries without the trailing ".*", so "readme.*" also matches "readme".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*") {
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace platform
