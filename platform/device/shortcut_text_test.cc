/*
 * Runs a table of shortcut texts through ParseShortcutText and checks whether each is accepted and
 * what target it gives, then checks that formatted text parses back to the same target.
 */
#include "platform/shortcut_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ShortcutText, TheCountCutsTheTargetAndALineEndGoes) {
  const struct {
    const char* text;
    bool ok;
    std::u16string target;
  } cases[] = {
      {"46#\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\"", true,
       u"\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\""},
      {"5#abcdefg", true, u"abcde"},
      {"10#abc\r\n", true, u"abc"},  // a count past the end keeps what is there
      {"3#ab\ncd", true, u"ab"},     // no line end left by the cut
      {"0#abc", true, u""},
      {"5#Caf\xc3\xa9!", true, u"Caf\u00e9!"},  // the count is in characters
      {"#abc", false, u""},
      {"abc", false, u""},
      {"1a#x", false, u""},
      {"1234567890#x", false, u""},
  };
  for (const auto& c : cases) {
    // The target is preset so that a wrong result shows up, and it is compared only for texts that
    // are accepted.
    std::u16string target = u"unchanged";
    EXPECT_EQ(ParseShortcutText(c.text, &target), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(target, c.target) << c.text;
    }
  }
}

TEST(ShortcutText, WhatIsWrittenReadsBack) {
  const std::u16string target = u"\"\\Storage Card\\Kelbrin\\K\u00e9lbrin.exe\" /PATCH";
  // The count 12 is the number of characters in the target, quotes included.
  EXPECT_EQ(FormatShortcutText(u"\"\\a b\\c.exe\""), "12#\"\\a b\\c.exe\"");
  std::u16string read;
  // The é counts as one UTF-16 character even though it takes two bytes in UTF-8.
  ASSERT_TRUE(ParseShortcutText(FormatShortcutText(target), &read));
  EXPECT_EQ(read, target);
}

}  // namespace
}  // namespace platform
