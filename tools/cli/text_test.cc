/*
 * Pins the wording and escaping of the command-line tool's user-facing text. Count picks the
 * singular only for one; otherwise it uses the given plural or appends "s". InTheWay names the
 * first output in the way and counts the rest. Printable escapes controls and broken bytes but
 * keeps valid UTF-8 letters. HostSeparators turns backslashes into slashes.
 */
#include "cli/text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(TextTest, CountsNameTheNounInItsNumber) {
  EXPECT_EQ(Count(1, "POI"), "1 POI");
  EXPECT_EQ(Count(2, "POI"), "2 POIs");
  // Zero takes the plural, like every count other than one.
  EXPECT_EQ(Count(0, "file"), "0 files");
  EXPECT_EQ(Count(1, "entry", "entries"), "1 entry");
  EXPECT_EQ(Count(12, "entry", "entries"), "12 entries");
}

TEST(TextTest, OutputsInTheWayAreNamedWithHowToReplaceThem) {
  EXPECT_EQ(InTheWay({"a.txt"}), "a.txt exists (--force replaces it)");
  // Only the first name is printed in full; the others are counted with the noun, which defaults
  // to "file" and here takes "s" for the plural.
  EXPECT_EQ(InTheWay({"a.txt", "b"}), "a.txt and 1 other file exist (--force replaces them)");
  EXPECT_EQ(InTheWay({"s/a.png", "b", "c"}, "shot"),
            "s/a.png and 2 other shots exist (--force replaces them)");
}

TEST(TextTest, ControlCharactersAndBrokenBytesArePrintedEscaped) {
  struct Case {
    std::string name, printed;
  } cases[] = {
      {"maps\\index.txt", "maps\\index.txt"},
      {"caf\xC3\xA9 \xE2\x82\xAC.txt", "caf\xC3\xA9 \xE2\x82\xAC.txt"},  // é and € stay
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1B[31mred", "\\x1b[31mred"},
      {"bell\x07", "bell\\x07"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7F", "del\\x7f"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\u009b2J"},                            // a C1 control as UTF-8
      {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},  // not UTF-8
      {"cut \xE2\x82", "cut \\xe2\\x82"},          // a sequence cut short
      {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
      {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
  };
  // Streaming the expected text names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(Printable(c.name), c.printed) << c.printed;
}

TEST(TextTest, BackslashSeparatedNamesUseTheHostSeparator) {
  EXPECT_EQ(HostSeparators("Maps\\Europe\\index.txt"), "Maps/Europe/index.txt");
  EXPECT_EQ(HostSeparators("plain"), "plain");
}

}  // namespace
}  // namespace cli
