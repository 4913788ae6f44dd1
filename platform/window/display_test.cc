/*
 * Tests OpenDisplayFromEnvironment over combinations of CEDEV_DISPLAY and CEDEV_INPUT, with no
 * screen variables set. Valid setups must give a 48-wide headless display; the rest must fail with
 * a message containing the expected reason. The fixture saves and restores the environment and
 * writes one good and one bad script file.
 */
#include "platform/display.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace platform {
namespace {

// Sets the display variables for one case and restores them after.
class DisplayEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each variable's value or its absence, so TearDown can unset those that were unset
    // before.
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // The bad script has an unknown command on its second line, which drives the parse-error case.
    std::ofstream(script_) << "tap 10 10\nshot first\n";
    std::ofstream(bad_script_) << "tap 10 10\nfrob 1\n";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    std::remove(script_.c_str());
    std::remove(bad_script_.c_str());
  }
  void Set(const char* display, const std::string& input) {
    // Clears all five variables, including DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER, so no
    // screen is detected and a forced sdl cannot start.
    for (const char* name : kNames) unsetenv(name);
    if (*display) setenv("CEDEV_DISPLAY", display, 1);
    if (!input.empty()) setenv("CEDEV_INPUT", input.c_str(), 1);
  }

  static constexpr const char* kNames[] = {"CEDEV_DISPLAY", "CEDEV_INPUT", "DISPLAY",
                                           "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  std::string script_ = ::testing::TempDir() + "display_test_script.txt";
  std::string bad_script_ = ::testing::TempDir() + "display_test_bad_script.txt";
};

TEST_F(DisplayEnvironmentTest, ADisplayThatCouldShowNothingIsRefusedWithTheReason) {
  struct Case {
    const char* display;
    std::string input;
    const char* reason;  // empty: a display opens
  } cases[] = {
      {"headless", script_, ""},
      {"", script_, ""},  // no screen: headless, driven by the script
      {"bogus", script_, "CEDEV_DISPLAY=bogus is not a display (sdl, headless)"},
      {"headless", "", "a headless display without an input script (CEDEV_INPUT) shows nothing"},
      {"", "", "no display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no input script"},
      {"headless", script_ + ".missing", "cannot be read: No such file or directory"},
      {"headless", bad_script_, "line 2: unknown command \"frob\""},
      {"sdl", script_, "the sdl display cannot start: "},  // there is no screen
  };
  for (const Case& c : cases) {
    Set(c.display, c.input);
    auto display = OpenDisplayFromEnvironment(48, 32);
    const std::string label = std::string(c.display) + " " + c.input;
    // An empty reason means the display must open, and it must be headless.
    if (!*c.reason) {
      ASSERT_TRUE(display.ok()) << label << ": " << display.status().ToString();
      EXPECT_STREQ((*display)->name(), "headless");
      EXPECT_EQ((*display)->width(), 48);
      continue;
    }
    ASSERT_FALSE(display.ok()) << label;
    // Reasons are matched as substrings, so each case gives only the stable part of its message.
    EXPECT_NE(display.status().message().find(c.reason), std::string::npos)
        << label << ": " << display.status().message();
  }
}

}  // namespace
}  // namespace platform
