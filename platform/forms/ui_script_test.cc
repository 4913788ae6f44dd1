/*
 * Checks UiScript parsing. A script mixing every verb with a comment, a blank line, stray spaces
 * and a CR yields its commands in order, each with the right kind, argument, percent and file
 * line. Each malformed line fails with its number and the file name. A missing file fails as
 * kNotFound and names its path.
 */
#include "platform/ui_script.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UiScript, ReadsOneCommandALineAndSkipsCommentsAndBlanks) {
  Result<UiScript> script = UiScript::Parse(
      "# the welcome form\n"
      "press NEXT\n"
      "\n"
      "  toggle VOICE_deu  \r\n"
      "close\n"
      "answer retry\n"
      "cancel 50%\n"
      "cancel 7\n"
      "shot voices\n");
  ASSERT_TRUE(script.ok()) << script.status().ToString();
  struct Expected {
    UiCommand::Kind kind;
    const char* argument;
    int percent;
    int line;
  } expected[] = {
      {UiCommand::kPress, "NEXT", 0, 2},    {UiCommand::kToggle, "VOICE_deu", 0, 4},
      {UiCommand::kClose, "", 0, 5},        {UiCommand::kAnswer, "retry", 0, 6},
      {UiCommand::kCancelAt, "50%", 50, 7}, {UiCommand::kCancelAt, "7", 7, 8},
      {UiCommand::kShot, "voices", 0, 9},
  };
  for (const Expected& e : expected) {
    const UiCommand* c = script->Peek();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_EQ(c->argument, e.argument);
    EXPECT_EQ(c->percent, e.percent);
    EXPECT_EQ(c->line, e.line);
    script->Advance();
  }
  EXPECT_EQ(script->Peek(), nullptr);
}

TEST(UiScript, RefusesLinesThatAreNoCommandWithTheirNumber) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"press NEXT\nclick NEXT\n", "line 2: unknown command \"click\""},
      {"press\n", "line 1: \"press\" takes one word after it"},
      {"press NEXT now\n", "line 1: \"press\" takes one word"},
      {"close now\n", "line 1: \"close\" takes nothing"},
      {"answer yes\n", "line 1: answer ok, retry or cancel"},
      {"cancel 101\n", "line 1: cancel takes a percentage"},
      {"cancel -1\n", "line 1: cancel takes a percentage"},
      {"cancel 99999999999999\n", "line 1: cancel takes a percentage"},
      {"cancel %\n", "line 1: cancel takes a percentage"},
      {"shot ../x\n", "line 1: a picture name is a plain file name"},
  };
  for (const Case& c : cases) {
    Result<UiScript> script = UiScript::Parse(c.text, "s.txt");
    ASSERT_FALSE(script.ok()) << c.text;
    EXPECT_NE(script.status().message().find(c.message), std::string::npos)
        << script.status().ToString();
    EXPECT_EQ(script.status().file(), "s.txt");
  }
}

TEST(UiScript, AMissingFileFailsWithItsName) {
  Result<UiScript> script = UiScript::Load("/nonexistent/script.txt");
  ASSERT_FALSE(script.ok());
  // The open's errno becomes the status, and a missing path is expected to map to kNotFound.
  EXPECT_EQ(script.status().code(), StatusCode::kNotFound);
  EXPECT_NE(script.status().ToString().find("/nonexistent/script.txt"), std::string::npos);
}

}  // namespace
}  // namespace platform
