#include "localisation/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "localisation/installer_charset.h"

namespace fw {
namespace {

std::string Utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | u >> 6);
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += static_cast<char>(0xE0 | u >> 12);
    s += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | u >> 18);
    s += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

std::string Converted(std::string_view utf8) {
  return std::string(Utf8ToInstallerText(utf8).View());
}

TEST(Utf8ToInstallerText, ConvertsLettersBaseLettersAndDropsSpacingDiacritics) {
  const struct {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\x0C\xF3"
       "d\xAF"},              // Łódź: L stroke, o acute, d, z acute
      {"\xC5\xA6", "T"},      // Ŧ has base letter T
      {"\xE4\xB8\xAD", "?"},  // U+4E2D: no base letter
      {"a\xCB\x87"
       "b",
       "ab"},  // spacing caron U+02C7 dropped
      {"\xC2\xA8\xC2\xB8\xCB\x86\xCB\x98\xCB\x99\xCB\x9C\xCB\x9D", ""},  // the other seven
      {"\xE2\x82\xAC 5 \xC3\x97 2", "\x80 5 * 2"},                       // € and ×
      {"\xC2\xA4\xC2\xA6\xE2\x80\xB0", " | "},  // ¤ ¦ ‰ fold onto signs
      {"\xC7\xA2\xC8\x98\xC5\xBF", "\xC6Ss"},   // Ǣ→Æ, Ș→S, ſ→s
      {"\xC4\x80\xC5\x91", "A\x90"},            // Ā by its base, ő held directly
      {"\t\n\r\x1B", "\t\n\r\x1B"},             // the controls the set keeps
      {std::string("\x01\x7F", 2), "?\x7F"},
      {"\xF0\x9F\x98\x80!", "?!"},  // above U+FFFF
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Converted(c.utf8), c.expected) << c.utf8;
}

TEST(Utf8ToInstallerText, IllFormedInputGivesOneReplacementPerMaximalPart) {
  const struct {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"\x80", "?"},       // continuation without lead
      {"\xC0\xAF", "??"},  // overlong lead bytes are invalid
      {"\xC3", "?"},       // truncated at the end
      {"\xC3"
       "A",
       "?A"},  // the breaking byte is not consumed
      {"\xE2\x82"
       "A",
       "?A"},
      {"\xE0\x80\x80", "???"},       // overlong three-byte form
      {"\xE0\xA0\x80", "?"},         // U+0800, well formed, not held
      {"\xED\xA0\x80", "???"},       // surrogate
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\xF0\x90\x80", "?"},         // truncated four-byte form
      {"\xF5\x80", "??"},
      {"\xFF\xC3\xA9", "?\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Converted(c.utf8), c.expected) << c.utf8.size();
}

TEST(Utf8ToInstallerText, EveryLetterOfTheSetComesBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    if (IsInstallerControlChar(static_cast<uint8_t>(code))) continue;
    const std::string text = Utf8(InstallerCharToUnicode(static_cast<uint8_t>(code)));
    EXPECT_EQ(Converted(text), std::string(1, static_cast<char>(code))) << code;
  }
}

TEST(BaseLetters, LettersWithoutACodeConvertThroughTheirBase) {
  EXPECT_EQ(BaseLetterOf(0x0166), U'T');
  EXPECT_EQ(BaseLetterOf(0x1EF3), U'y');  // the last entry
  EXPECT_EQ(BaseLetterOf(0x00C0), U'A');  // the first
  EXPECT_EQ(BaseLetterOf(0x00C6), 0u);    // Æ is a letter of its own
  EXPECT_EQ(BaseLetterOf(0x1F600), 0u);
  EXPECT_EQ(InstallerCodeOf(0x01E3), 0xE6);  // ǣ → æ
  EXPECT_EQ(InstallerCodeOf(0x02C7), kDroppedCodePoint);
  EXPECT_EQ(InstallerCodeOf(kReplacementCharacter), '?');
}

}  // namespace
}  // namespace fw
