// The SDL display under SDL's offscreen video driver: no screen needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/script_player.h"
#include "platform/window_messages.h"

// SDL's offscreen software renderer loses a few kilobytes per renderer in
// the library itself (a bare SDL program shows it too); the leak check of
// sanitizer builds would report them against this test.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace platform {
namespace {

// Keeps every event the display hands over, in arrival order, so a test can check the translated
// stream by index.
struct Recorder : InputSink {
  std::vector<InputEvent> seen;
  void Input(const InputEvent& e) override { seen.push_back(e); }
};

class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overwrite flag 1 replaces any driver already set in the environment; it has to be set
    // before the display is created, because SDL reads it when its video system starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto display = CreateSdlDisplay(40, 30);
    ASSERT_TRUE(display.ok()) << display.status().ToString();
    display_ = std::move(*display);
    // A first pump into a throwaway recorder takes whatever input the new window may already have
    // queued, so each test sees only the events it pushes itself.
    Recorder drain;
    display_->PumpInput(drain, true);
  }
  std::unique_ptr<Display> display_;
};

// SDL_PushEvent returns 1 when the event was queued; any other result fails the test and shows
// SDL's error text.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// The display's window: SDL numbers windows from 1.
uint32_t WindowId() {
  // Returns the lowest id that has a window, or 0 if none from 1 to 999 does; the fixture opens
  // one window, so that one is found.
  for (uint32_t id = 1; id < 1000; ++id) {
    if (SDL_GetWindowFromID(id)) return id;
  }
  return 0;
}

// Five pushes give seven events: the right click, two keys, one character per code point of the
// text (three), and the close. Key q arrives as 'Q', and the click at window (20, 12) halves to
// screen (10, 6). The pump returns -1 for this batch, which ends in SDL_QUIT.
TEST_F(SdlDisplayTest, TranslatesPointerKeysTextAndCloseIntoInput) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = WindowId();
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 20;  // the window is twice the screen: (10, 6) on the screen
  e.button.y = 12;
  Push(e);
  // Resetting the union clears the button fields before the key event is filled in.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_q;
  Push(e);
  e.key.keysym.sym = SDLK_LEFT;
  Push(e);
  e = {};
  e.type = SDL_TEXTINPUT;
  // Six UTF-8 bytes holding three code points, checked below as 'a', 0xE9 and 0x20AC.
  std::strcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC");  // a, e acute, euro
  Push(e);
  e = {};
  e.type = SDL_QUIT;
  Push(e);

  Recorder sink;
  EXPECT_EQ(display_->PumpInput(sink, true), -1);
  ASSERT_EQ(sink.seen.size(), 7u);
  EXPECT_EQ(sink.seen[0].kind, InputEvent::kPointerDown);
  EXPECT_EQ(sink.seen[0].button, InputEvent::kRight);
  EXPECT_EQ(sink.seen[0].x, 10);
  EXPECT_EQ(sink.seen[0].y, 6);
  EXPECT_EQ(sink.seen[1].kind, InputEvent::kKeyDown);
  EXPECT_EQ(sink.seen[1].code, 'Q');
  EXPECT_EQ(sink.seen[2].code, static_cast<int32_t>(kKeyLeft));
  EXPECT_EQ(sink.seen[3].kind, InputEvent::kCharacter);
  EXPECT_EQ(sink.seen[3].code, 'a');
  EXPECT_EQ(sink.seen[4].code, 0xE9);
  EXPECT_EQ(sink.seen[5].code, 0x20AC);
  EXPECT_EQ(sink.seen[6].kind, InputEvent::kClose);
}

TEST_F(SdlDisplayTest, WakeEndsAWaitFromAnotherThread) {
  // No event was pushed, so the wait ends through Wake from the other thread; the join makes sure
  // that thread is done before the display is drawn on.
  std::thread waker([&] { display_->Wake(); });
  EXPECT_TRUE(display_->WaitForInput(-1));
  waker.join();
  // Draws one pixel and presents the whole 40 by 30 frame; the pump after it checks that showing
  // and presenting produce no close.
  display_->frame()[0] = 0xFFFF;
  display_->SetVisible(true);
  display_->Present(0, 0, 40, 30);
  Recorder sink;
  display_->PumpInput(sink, true);
  for (const InputEvent& e : sink.seen) EXPECT_NE(e.kind, InputEvent::kClose);
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ScriptedSdlDisplay, AScriptDrivesTheWindowAndItsShotsShowWhatTheWindowDraws) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The process id in the folder name keeps concurrent test runs apart.
  const auto folder =
      std::filesystem::temp_directory_path() / ("sdl-shots-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto script = ParseInputScript("press OK\nshot window\n");
  ASSERT_TRUE(script.ok()) << script.status().ToString();
  auto opened = CreateScriptedSdlDisplay(
      40, 30, std::make_unique<ScriptPlayer>(std::move(*script), folder.string(), false));
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<Display> display = std::move(*opened);
  display->SetResolver([](std::string_view name, int32_t* x, int32_t* y) {
    *x = 3, *y = 4;
    return name == "OK";
  });
  // A picture with every colour channel at work.
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x)
      display->frame()[y * 40 + x] = static_cast<uint16_t>(x * 1601 + y * 97);
  }
  display->SetVisible(true);
  display->Present(0, 0, 40, 30);
  Recorder sink;
  // Pumps until the display returns -1, at most ten times, so a script that never ends cannot hang
  // the test.
  for (int guard = 0; guard < 10 && display->PumpInput(sink, true) != -1; ++guard) {
  }
  ASSERT_EQ(sink.seen.size(), 2u);
  EXPECT_EQ(sink.seen[0].kind, InputEvent::kPointerDown);
  EXPECT_EQ(sink.seen[0].x, 3);
  const Status written =
      WriteFramePng((folder / "frame.png").string(), display->frame(), 40, 30, 40);
  ASSERT_TRUE(written.ok()) << written.ToString();
  // The window's own shot must match, byte for byte, a PNG written from the frame.
  EXPECT_EQ(ReadFile(folder / "window.png"), ReadFile(folder / "frame.png"));
  // The display is closed before its folder is removed.
  display.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform
