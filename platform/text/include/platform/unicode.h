// UTF-8 <-> UTF-16 and the case folding of device names.
//
// Device names are compared without regard to case, as the device's FAT file
// systems and its registry do: both sides are folded to upper case, unit by
// unit, for the Latin, Greek and Cyrillic letters.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Ill-formed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 as folded a is below, equal to or above folded b.
int CompareIgnoreCase(std::u16string_view a, std::u16string_view b);
std::u16string FoldedCopy(std::u16string_view text);

// Windows wildcards: "*" any run, "?" one character, case-insensitive.
// "*.*" matches every name, and a pattern ending in ".*" also matches the
// name without the dot ("readme.*" matches "readme").
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);

inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace platform
