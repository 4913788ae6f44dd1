/*
 * Tests that the main window fills the 120 x 80 headless display, turns platform messages into
 * screen-item events, answers host queries by code, drives its worker's timer ticks and stops
 * every loop when destroyed. Each fixture test calls Start with an input script, which installs
 * the display, creates and shows the window, then places one recording item over the whole screen
 * and focuses it, so keys and pointer input reach it. Run then pumps the queue until the script is
 * done, and TearDown removes the item and drains what is left.
 */
#include "installer/main_window.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"
#include "ui/button.h"
#include "ui/layout_view.h"

namespace fw {
namespace {

using namespace platform;

// A full-screen item that records its events; it takes the close.
class CRecordingItem : public CScreenItem {
 public:
  void Paint(CCanvas& canvas) override { canvas.FillRect(LocalRect(), 0x1234); }
  // Each event is logged as its code, then the pointer position and button word for pointer events
  // or the raw parameter for key, character and wheel events.
  void OnEvent(int32_t code, intptr_t parameter) override {
    std::string text = std::to_string(code);
    if (code >= kEventLeftDown && code <= kEventRightUp) {
      // For pointer codes the parameter is read as the address of a pointer record.
      const auto* r = reinterpret_cast<const CPointerRecord*>(parameter);
      text += " " + std::to_string(r->x) + "," + std::to_string(r->y) + " b" +
              std::to_string(r->buttons);
    } else if (code == kEventKeyDown || code == kEventKeyUp || code == kEventCharacter ||
               code == kEventWheel) {
      text += " " + std::to_string(parameter);
    }
    // Placement, show, front and focus events come from Start itself, so they stay out of the log
    // and the log holds only the input under test.
    if (code != kEventPlaced && code != kEventShown && code != kEventFrontGained &&
        code != kEventFocusGained) {
      log.push_back(text);
    }
  }
  // Taking the close keeps a script's quit from destroying the window, which the close test checks
  // afterwards.
  bool AcceptsClose() override { return true; }
  std::vector<std::string> log;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The item is removed while the window and its manager still exist. The queue is then drained
    // so nothing posted in one test reaches the next.
    if (item_) window_->Manager()->Remove(item_.get());
    item_.reset();
    window_.reset();
    Message m;
    while (PeekMessage(&m, kNoWindow, 0, 0, true)) {
    }
  }

  void Start(const char* script) {
    auto commands = ParseInputScript(script);
    ASSERT_TRUE(commands.ok()) << commands.status().ToString();
    // Ownership passes to InstallDisplay; the raw pointer is kept so tests can read the frame, the
    // problems and whether the script has finished.
    auto display = std::make_unique<HeadlessDisplay>(120, 80, std::move(*commands), "", false);
    display_ = display.get();
    InstallDisplay(std::move(display));
    window_ = MakeRef<CMainWindow>();
    window_->Create(kNoWindow);
    ShowWindow(window_->Handle(), true);
    item_ = MakeRef<CRecordingItem>();
    CDisplayManager* manager = window_->Manager();
    manager->AddTopLevel(item_.get());
    manager->Place(item_.get(), nullptr, 0, 0, 120, 80, kPlaceMove | kPlaceSize);
    manager->Show(item_.get(), true);
    manager->SetFocus(item_.get());
  }

  // Dispatches until the script is done and the queue is empty.
  void Run() {
    Message m;
    // The guard caps the pump at 10000 iterations, so a script that never finishes cannot hang the
    // test.
    for (int guard = 0; guard < 10000 && !display_->finished(); ++guard) {
      if (PeekMessage(&m, kNoWindow, 0, 0, true)) DispatchMessage(m);
    }
    while (PeekMessage(&m, kNoWindow, 0, 0, true)) {
      // Tick messages left in the queue are dropped, not dispatched, and the rest are delivered
      // until the queue is empty.
      if (m.id != kMsgTick) DispatchMessage(m);
    }
  }

  HeadlessDisplay* display_ = nullptr;
  CRef<CMainWindow> window_;
  CRef<CRecordingItem> item_;
};

TEST(ButtonState, KeyStateFlagsBecomeTheButtonStateWord) {
  struct Case {
    uintptr_t key_state;
    uint32_t buttons;
  } cases[] = {
      {kKeyStateShift | kKeyStateLeft, 18},
      {kKeyStateControl, 1},
      {kKeyStateMiddle, 4},
      {kKeyStateRight, 8},
      {0, 0},
  };
  // No flags give a button word of 0. Shift with Left gives 18, which is the b18 seen in the
  // pointer test.
  for (const Case& c : cases) EXPECT_EQ(ButtonStateOf(c.key_state), c.buttons) << c.key_state;
}

TEST_F(MainWindowTest, CoversTheScreenAndPaintsTheBackBufferOntoIt) {
  Start("");
  WindowRect rect;
  GetWindowRect(window_->Handle(), &rect);
  EXPECT_EQ(rect, (WindowRect{0, 0, 120, 80}));
  EXPECT_EQ(GetWindowClassName(window_->Handle()), u"KelbrinApplicationWindow");
  // With no timers registered, the worker runs at a period of 500.
  EXPECT_EQ(window_->Worker()->Period(), 500);
  EXPECT_TRUE(window_->Worker()->Running());
  // The first and last pixels (index 120 * 80 - 1 = 9599) both carry the item's fill, so its
  // painting reached the whole frame.
  EXPECT_EQ(display_->frame()[0], 0x1234);
  EXPECT_EQ(display_->frame()[120 * 80 - 1], 0x1234);
}

TEST_F(MainWindowTest, TranslatesPointerKeysWheelCharactersAndTheSystemClose) {
  Start("down 10 20\nmove 11 21\nup 12 22\nkey 65\nquit");
  PostMessage(window_->Handle(), kMsgChar, 0xE9, 0);
  PostMessage(window_->Handle(), kMsgWheel,
              static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16, 0);
  PostMessage(window_->Handle(), kMsgPointerMove, kKeyStateShift | kKeyStateLeft, PackPoint(3, 4));
  Run();
  // The character 0xE9 shows as 233. Script presses report button word 2, and the release reports
  // 0.
  const std::vector<std::string> expected = {
      "13 233",     "14 -120",    "7 3,4 b18",   // posted first
      "4 10,20 b2", "7 11,21 b2", "8 12,22 b0",  // then the script
      "12 65",      "11 65",      "25",
  };
  EXPECT_EQ(item_->log, expected);
  EXPECT_TRUE(IsWindow(window_->Handle()));  // the close went to the screen item only
}

TEST_F(MainWindowTest, HostQueriesAnswerByCode) {
  Start("");
  EXPECT_EQ(window_->Query(kQueryMapFolder, 0).text.View(), "OrvNav_Maps");
  EXPECT_EQ(window_->Query(kQueryPoiFolder, 0).text.View(), "OrvNav_POIs");
  window_->SetFlag(0, 7);
  EXPECT_EQ(window_->Query(kQueryFirstFlag, 0).value, 7);
  // The rectangle is inclusive, so a 120 x 80 screen ends at 119, 79. Once flag 1 is set, the top
  // moves down to 26.
  EXPECT_EQ(window_->UsableRect(), (CRect{0, 0, 119, 79}));
  window_->SetFlag(1, 1);
  EXPECT_EQ(window_->Query(kQuerySecondFlag, 0).value, 1);
  EXPECT_EQ(window_->UsableRect(), (CRect{0, 26, 119, 79}));
  for (int32_t code : {1, 4, 6, 8}) EXPECT_EQ(window_->Query(code, 0).value, 0);

  Message m;
  while (PeekMessage(&m, kNoWindow, 0, 0, true)) {
  }
  // Code 7 has no answer. It posts a kMsgUnknownQuery with both parameters zero, which is found on
  // a queue drained just before.
  window_->Query(7, 0);
  ASSERT_TRUE(PeekMessage(&m, window_->Handle(), kMsgUnknownQuery, kMsgUnknownQuery, true));
  EXPECT_EQ(m.wparam, 0u);
  EXPECT_EQ(m.lparam, 0);

  // The toggle hides the window, and a second toggle shows it again and makes it the foreground
  // window.
  window_->Query(kQueryToggleVisible, 0);
  EXPECT_FALSE(IsWindowVisible(window_->Handle()));
  window_->Query(kQueryToggleVisible, 0);
  EXPECT_TRUE(IsWindowVisible(window_->Handle()));
  EXPECT_EQ(GetForegroundWindow(), window_->Handle());
}

TEST_F(MainWindowTest, TheCompanionIsShownAndHiddenThroughCodeThree) {
  Start("");
  window_->Query(kQueryShowCompanion, 1);
  EXPECT_EQ(window_->Flag(1), 0);  // none held: nothing happens
  auto companion = MakeRef<CMainWindow>();
  companion->Create(kNoWindow);
  // The companion window is only shown and hidden through the host; flag 1 mirrors whether it is
  // shown.
  window_->SetCompanion(companion.get());
  window_->Query(kQueryShowCompanion, 1);
  EXPECT_TRUE(IsWindowVisible(companion->Handle()));
  EXPECT_EQ(window_->Flag(1), 1);
  window_->Query(kQueryShowCompanion, 0);
  EXPECT_FALSE(IsWindowVisible(companion->Handle()));
  EXPECT_EQ(window_->Flag(1), 0);
  // The companion is cleared before it goes out of scope, so the main window is not left holding
  // it.
  window_->SetCompanion(nullptr);
}

TEST_F(MainWindowTest, TicksRunTheTimersAndBringingToFrontReachesTheFocus) {
  Start("");
  window_->Manager()->AddTimer(item_.get(), 2);
  // A timer with period 2 switches the worker to a period of 1.
  EXPECT_EQ(window_->Worker()->Period(), 1);
  Message m;
  // GetMessage blocks until the next message, so this loop runs until three timer events (code 21)
  // are logged.
  while (std::count(item_->log.begin(), item_->log.end(), "21") < 3) {
    ASSERT_TRUE(GetMessage(&m));
    DispatchMessage(m);
  }
  window_->Manager()->RemoveTimer(item_.get());
  item_->log.clear();
  SendMessage(window_->Handle(), kMsgBringToFront, 0, 0);
  SendMessage(window_->Handle(), kMsgBringToFront, 1, 0);
  // Of the two sends, one produces a single event (code 51) on the focused item.
  EXPECT_EQ(item_->log, std::vector<std::string>{"51"});
}

// A screen that notes the clicks of its named widgets.
class CClickScreen : public CLayoutView {
 public:
  void OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t) override {
    // Only click notifications are kept, recorded by widget name.
    if (code == kEventClicked) clicked.push_back(std::string(name.View()));
  }
  std::vector<std::string> clicked;
};

TEST_F(MainWindowTest, ScriptedPressesTapTheNamedWidgetOfTheRunningScreen) {
  Start("press OK\npress MISSING\nquit");
  auto screen = MakeRef<CClickScreen>();
  CElementLayout at;
  at.size_x = 30;
  at.size_y = 20;
  // The OK button sits at 70, 50 with size 30 x 20, inside the 120 x 80 screen.
  at.owner_offset_x = 70;
  at.owner_offset_y = 50;
  screen->AddWidget(MakeRef<CButton>(false).get(), at, "OK");
  screen->Place(nullptr, 0, 0, 120, 80, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  screen->RunModal();  // the quit closes it
  EXPECT_EQ(screen->clicked, std::vector<std::string>{"OK"});
  ASSERT_EQ(display_->problems().size(), 1u);
  EXPECT_EQ(display_->problems()[0], "line 2: press: no widget named \"MISSING\" on the screen");
}

TEST_F(MainWindowTest, DestroyingTheWindowQuitsEveryLoop) {
  Start("");
  DestroyWindow(window_->Handle());
  EXPECT_FALSE(window_->Worker()->Running());
  // Once the window is destroyed, the worker is stopped and both dispatch calls report that there
  // is nothing more to run.
  EXPECT_FALSE(window_->DispatchOne());
  EXPECT_FALSE(window_->DispatchPending());  // the quit was left for it
  Message m;
  EXPECT_FALSE(GetMessage(&m));
  // The quit left in the queue makes GetMessage return false with an exit code of 0.
  EXPECT_EQ(m.wparam, 0u);
}

}  // namespace
}  // namespace fw
