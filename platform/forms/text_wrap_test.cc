#include "platform/text_wrap.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Ten pixels a character.
int Measure(std::string_view text) { return static_cast<int>(text.size()) * 10; }

TEST(TextWrap, FillsLinesWithWholeWordsBelowTheWidth) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"one two three", 200, {"one two three"}},
      // "one two" is 70 wide: 71 stays below 80, "one two three" would not.
      {"one two three", 80, {"one two", "three"}},
      {"one two three", 71, {"one", "two", "three"}},  // 70 + 1 is not below 71
      {"one two three", 72, {"one two", "three"}},
      {"unbreakablelongword", 50, {"unbreakablelongword"}},  // no space: one line
      {"a unbreakablelongword b", 50, {"a", "unbreakablelongword", "b"}},
      {"first\nsecond", 500, {"first", "second"}},
      {"first\r\nsecond", 500, {"first", "second"}},
      {"one two\nthree", 50, {"one", "two", "three"}},
      {"   leading spaces", 500, {"leading spaces"}},
      {"a\n\nb", 500, {"a", "", "b"}},
      {"ends with a feed\n", 500, {"ends with a feed"}},
      {"two  spaces here", 70, {"two", "spaces", "here"}},
      {"word   ", 500, {"word   "}},
      {"", 100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrapText(c.text, c.width, Measure), c.lines) << c.text << " @" << c.width;
}

TEST(TextWrap, CutsUtf8OnlyAtSpaces) {
  // Two bytes per letter here, so the measure sees whole letters only.
  EXPECT_EQ(WrapText("d\xC3\xA9j\xC3\xA0 vu", 60, Measure),
            (std::vector<std::string>{"d\xC3\xA9j\xC3\xA0", "vu"}));
}

}  // namespace
}  // namespace platform
