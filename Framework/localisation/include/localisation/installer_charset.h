// The installer character set.
//
// Every narrow text of the installer (CNarrowString) holds one byte per
// letter in this 8-bit set, and every byte selects one glyph of a bitmap font
// directly. It is code page 1252 with the Central European letters the
// interface languages need moved into positions that code page 1252 leaves to
// control characters (1-31 apart from 8, 9, 10, 13 and 27), to the C1 range
// (128-159) and to a few Latin-1 signs (164-168, 172, 175, 184, 215, 247).
//
// Two look-ups, both constant tables:
//   InstallerCharToUnicode   code 0-255 -> the letter it shows (all 256 codes)
//   UnicodeToInstallerChar   one code point -> its code, for the code points
//                            the set holds directly (the identity ranges and
//                            the explicit pairs), else -1. Code points that
//                            are not held directly are a matter for the text
//                            conversion (base letters, dropped diacritics).
// Several code points fold onto one code (blanks for signs the set has no room
// for, | for the broken bar, * for the multiplication sign), so the two are
// not inverse everywhere; they are on every code except 0 and 127.
#pragma once

#include <cstdint>

namespace fw {

// The letter that installer-charset `code` shows: U+0000 for code 0, the
// control characters U+0008, U+0009, U+000A, U+000D, U+001B and U+007F for
// their own codes, otherwise a printable letter or sign.
char16_t InstallerCharToUnicode(uint8_t code);

// The code of `code_point` when the set holds it directly, else -1.
int UnicodeToInstallerChar(char32_t code_point);

// True iff `code` is one of the control codes 0, 8, 9, 10, 13, 27, 127, which
// show no letter.
bool IsInstallerControlChar(uint8_t code);

}  // namespace fw
