/*
 * Checks ParseInputScript against one script that uses every command along with a comment, a blank
 * line, a CRLF ending, a tab, leading spaces and a hexadecimal key code. The result must equal the
 * expected commands field for field. A table of single bad scripts must each fail with
 * kInvalidArgument and an exact message that carries the line number.
 */
#include "platform/input_script.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using K = ScriptCommand::Kind;

TEST(InputScript, ReadsEveryCommandWithItsArgumentsAndLine) {
  auto commands = ParseInputScript(
      "# a comment\n"
      "tap 10 20\r\n"
      "\n"
      "  down -5 32767\n"
      "move\t1 2\n"
      "up 3 4\n"
      "key 0x1B\n"
      "key 13\n"
      "wait 250\n"
      "shot first-page_1.x\n"
      "press NEXT_BUTTON\n"
      "quit");
  ASSERT_TRUE(commands.ok()) << commands.status().ToString();
  // Each row reads as kind, x, y, value, name and line, in aggregate order; "key 0x1B" is expected
  // as value 27.
  const std::vector<ScriptCommand> expected = {
      {K::kTap, 10, 20, 0, "", 2},
      {K::kDown, -5, 32767, 0, "", 4},
      {K::kMove, 1, 2, 0, "", 5},
      {K::kUp, 3, 4, 0, "", 6},
      {K::kKey, 0, 0, 27, "", 7},
      {K::kKey, 0, 0, 13, "", 8},
      {K::kWait, 0, 0, 250, "", 9},
      {K::kShot, 0, 0, 0, "first-page_1.x", 10},
      {K::kPress, 0, 0, 0, "NEXT_BUTTON", 11},
      {K::kQuit, 0, 0, 0, "", 12},
  };
  EXPECT_EQ(*commands, expected);
}

TEST(InputScript, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"jump 1 2", "line 1: unknown command \"jump\""},
      {"tap 1", "line 1: tap takes 2 argument(s)"},
      {"quit now", "line 1: quit takes 0 argument(s)"},
      {"\ntap 1 40000", "line 2: coordinates must be whole numbers from -32768 to 32767"},
      {"tap 1 +2", "line 1: coordinates must be whole numbers from -32768 to 32767"},
      {"tap 1 2x", "line 1: coordinates must be whole numbers from -32768 to 32767"},
      {"key 256", "line 1: key code must be 0 to 255"},
      {"wait 600001", "line 1: wait takes 0 to 600000 milliseconds"},
      {"wait -1", "line 1: wait takes 0 to 600000 milliseconds"},
      {"shot ../escape",
       "line 1: name must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'"},
      {"shot a/b",
       "line 1: name must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'"},
      {"shot .hidden",
       "line 1: name must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'"},
  };
  for (const Case& c : cases) {
    auto commands = ParseInputScript(c.text);
    ASSERT_FALSE(commands.ok()) << c.text;
    EXPECT_EQ(commands.status().code(), StatusCode::kInvalidArgument) << c.text;
    // The full status text is compared, so any change to a reason in ParseLine must be made here
    // as well.
    EXPECT_EQ(commands.status().ToString(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace platform
