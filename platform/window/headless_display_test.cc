/*
 * Tests the headless display's script player. Each idle pump delivers one step, and a busy pump
 * delivers nothing. Presses resolve widget names through a resolver and keep looking until a
 * timeout. Waits hold the script back, and shots write the frame as PNG or record a problem
 * against their line. Recorder turns events into short strings for comparison.
 */
#include "platform/headless_display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace platform {
namespace {

struct Recorder : InputSink {
  std::vector<std::string> seen;
  // The names are indexed by event kind, so their order must follow InputEvent's kinds.
  // Coordinates are printed for kinds up to kPointerMove, and the code for kinds from kWheel to
  // kCharacter.
  void Input(const InputEvent& e) override {
    static const char* kNames[] = {"down",    "up",    "move", "wheel",
                                   "keydown", "keyup", "char", "close"};
    std::string text = kNames[e.kind];
    if (e.kind <= InputEvent::kPointerMove)
      text += " " + std::to_string(e.x) + "," + std::to_string(e.y);
    if (e.kind >= InputEvent::kWheel && e.kind <= InputEvent::kCharacter)
      text += " " + std::to_string(e.code);
    seen.push_back(text);
  }
};

std::vector<ScriptCommand> Script(const char* text) {
  auto commands = ParseInputScript(text);
  EXPECT_TRUE(commands.ok()) << commands.status().ToString();
  // A parse failure is reported, and an empty script is returned so the test can go on.
  return commands.ok() ? std::move(*commands) : std::vector<ScriptCommand>();
}

// Pumps while idle until the display has nothing more to give.
void Drain(HeadlessDisplay& display, Recorder& sink) {
  // Stops when a pump returns -1 or after 100 pumps, so a stuck script cannot hang the test.
  for (int guard = 0; guard < 100 && display.PumpInput(sink, true) != -1; ++guard) {
  }
}

TEST(HeadlessDisplay, GivesOneInputStepPerIdlePumpAndClosesAtTheEnd) {
  HeadlessDisplay display(40, 30, Script("tap 1 2\nkey 65\nmove 3 4\npress OK\nquit"), "");
  display.SetResolver([](std::string_view name, int32_t* x, int32_t* y) {
    if (name != "OK") return false;
    *x = 20, *y = 15;
    return true;
  });
  Recorder sink;
  EXPECT_EQ(display.PumpInput(sink, false), -1);  // busy: the script waits
  EXPECT_TRUE(sink.seen.empty());
  // An idle pump returns 0 and gives only the tap's down; its up comes with the next step.
  EXPECT_EQ(display.PumpInput(sink, true), 0);
  EXPECT_EQ(sink.seen, std::vector<std::string>{"down 1,2"});
  Drain(display, sink);
  // Each tap and press gives a down then an up, and each key a keydown then a keyup. Quit gives a
  // close, and "press OK" lands at the resolver's 20,15.
  const std::vector<std::string> expected = {"down 1,2", "up 1,2",     "keydown 65", "keyup 65",
                                             "move 3,4", "down 20,15", "up 20,15",   "close"};
  EXPECT_EQ(sink.seen, expected);
  EXPECT_TRUE(display.finished());
  EXPECT_TRUE(display.problems().empty());
}

TEST(HeadlessDisplay, APressWaitsForItsWidgetThenGoesOnWithAProblem) {
  HeadlessDisplay display(10, 10, Script("press LATE\npress NOPE\ntap 5 5"), "");
  // "press NOPE" keeps looking until this 200 ms timeout passes. It then becomes a problem, and
  // the script goes on.
  display.SetPressTimeout(std::chrono::milliseconds(200));
  int looks = 0;
  display.SetResolver([&](std::string_view name, int32_t* x, int32_t* y) {
    // LATE shows up at the third look.
    if (name != "LATE" || ++looks < 3) return false;
    *x = 7, *y = 8;
    return true;
  });
  Recorder sink;
  // A positive return is a delay hint before the next look.
  EXPECT_GT(display.PumpInput(sink, true), 0);  // not there yet: look again soon
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_GT(display.PumpInput(sink, true), 0);
  EXPECT_EQ(display.PumpInput(sink, true), 0);
  EXPECT_EQ(sink.seen, std::vector<std::string>{"down 7,8"});
  const auto start = std::chrono::steady_clock::now();
  for (int guard = 0; guard < 1000 && display.PumpInput(sink, true) != -1; ++guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The script cannot finish before the press timeout has run out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(sink.seen,
            (std::vector<std::string>{"down 7,8", "up 7,8", "down 5,5", "up 5,5", "close"}));
  ASSERT_EQ(display.problems().size(), 1u);
  EXPECT_EQ(display.problems()[0], "line 2: press: no widget named \"NOPE\" on the screen");
}

TEST(HeadlessDisplay, WaitHoldsTheScriptBack) {
  HeadlessDisplay display(10, 10, Script("wait 60000\ntap 1 1"), "");
  Recorder sink;
  const int32_t hint = display.PumpInput(sink, true);
  // The hint is roughly the remaining wait in milliseconds, here just under 60000.
  EXPECT_GT(hint, 59000);
  EXPECT_GT(display.PumpInput(sink, true), 0);
  EXPECT_TRUE(sink.seen.empty());
}

TEST(HeadlessDisplay, ShotWritesTheFrameAsPng) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("shots-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  HeadlessDisplay display(3, 2, Script("shot screen"), folder.string());
  // White, red, green, blue, black and grey in RGB565; 0x8410 expands to 132, 130, 132.
  const uint16_t colours[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410};
  std::copy(std::begin(colours), std::end(colours), display.frame());
  Recorder sink;
  Drain(display, sink);
  EXPECT_EQ(display.shots(), 1);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string path = (folder / "screen.png").string();
  // The file is read back through libpng's simplified API as 8-bit RGB.
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  const std::vector<uint8_t> expected = {255, 255, 255, 255, 0, 0, 0,   255, 0,
                                         0,   0,   255, 0,   0, 0, 132, 130, 132};
  EXPECT_EQ(rgb, expected);
  std::filesystem::remove_all(folder);
}

TEST(HeadlessDisplay, AShotThatCannotBeWrittenIsAProblemOfItsLine) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("no-shots-" + std::to_string(getpid()));
  // The folder is never created, so the shot cannot open its file.
  HeadlessDisplay display(3, 2, Script("tap 1 1\nshot screen"), folder.string());
  Recorder sink;
  Drain(display, sink);
  // A failed shot still counts, and its problem carries the script line and the errno text.
  EXPECT_EQ(display.shots(), 1);
  EXPECT_EQ(display.problems(), std::vector<std::string>{"line 2: " + folder.string() +
                                                         "/screen.png: No such file or directory"});
}

}  // namespace
}  // namespace platform
