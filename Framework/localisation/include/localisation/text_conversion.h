// UTF-8 texts of the language files to the installer character set.
//
// Each code point becomes one code: the set's own code when it holds the
// letter (installer_charset.h), else the code of its base letter when it has
// one (a table of 240 letters with diacritics), else "?". Eight spacing
// diacritics (U+00A8, U+00B8, U+02C6, U+02C7, U+02D8, U+02D9, U+02DC, U+02DD)
// are dropped. Code points above U+FFFF become "?".
//
// Ill-formed UTF-8 decodes to U+FFFD (and so to "?"), one for each maximal
// ill-formed part: an invalid lead byte, or a lead byte with the continuation
// bytes that were valid so far. A byte that breaks a sequence is not consumed
// and starts the next one. Overlong forms, surrogates and code points above
// U+10FFFF are ill-formed.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"

namespace fw {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
// What InstallerCodeOf gives for a dropped diacritic.
inline constexpr int kDroppedCodePoint = -1;

// Decodes the code point at `*at` (before `end`) and moves `*at` past it.
char32_t DecodeUtf8(const unsigned char** at, const unsigned char* end);

// The base letter of a letter with a diacritic, or 0 when the table has none.
char32_t BaseLetterOf(char32_t code_point);

// The installer code (0-255) `code_point` converts to, or kDroppedCodePoint.
int InstallerCodeOf(char32_t code_point);

// The whole text converted; never longer than `utf8`.
CNarrowString Utf8ToInstallerText(std::string_view utf8);

}  // namespace fw
