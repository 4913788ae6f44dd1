/*
 * Tests the window layer against a headless display that replays a short text script of pointer,
 * key and quit input. Helper windows record each message their procedure receives; a test takes
 * that record and compares it, often after filtering it to a range of message ids. The tests drive
 * the thread's message loop themselves with PeekMessage and DispatchMessage, or through
 * test::PumpAll. Each test destroys its windows, so the layer's shared state starts clean for the
 * next.
 */
#include <gtest/gtest.h>

#include "platform/test_device.h"
#include "platform/window_table.h"
#include "window_test_support.h"

namespace platform {
namespace {

using test::MakeWindow;
using test::Received;

// Runs the calling thread's loop until the display has given all its input
// and everything is handled; true when the loop was asked to quit.
bool RunScript(HeadlessDisplay* display) {
  // Polls without blocking, at most 1000 times, while the script still has input; a kMsgQuit seen
  // here is remembered because it is already removed from the queue when PumpAll runs.
  Message m;
  bool quit = false;
  for (int guard = 0; guard < 1000 && !display->finished(); ++guard) {
    if (PeekMessage(&m, kNoWindow, 0, 0, true)) {
      quit |= m.id == kMsgQuit;
      DispatchMessage(m);
    }
  }
  return test::PumpAll() || quit;
}

// Keeps the ids from first to last inclusive, such as the pointer messages only.
std::vector<Received> Only(std::vector<Received> all, uint32_t first, uint32_t last) {
  std::erase_if(all, [&](const Received& r) { return r.id < first || r.id > last; });
  return all;
}

// front sits at (10, 20), so the down at screen (15, 25) reaches it as client (5, 5); (90, 70)
// misses front and reaches back, which is at the origin, unchanged. After the third down, back
// holds the capture, so the move and the up at (12, 22), inside front, still go to back.
TEST(WindowLayer, PointerGoesToTheFrontWindowUnderItOrToTheCaptureHolder) {
  HeadlessDisplay* display = test::UseHeadless(100, 80,
                                               "down 15 25\n"
                                               "up 15 25\n"
                                               "tap 90 70\n"
                                               "down 50 50\n"
                                               "move 12 22\n"
                                               "up 12 22\n");
  const WindowHandle back = MakeWindow(0, 0, 100, 80);
  const WindowHandle front = MakeWindow(10, 20, 30, 30);
  // Drops the messages sent while the windows were created.
  test::TakeReceived();
  // The capture holder takes the pointer wherever it is, in its own client
  // coordinates; the buttons held show in the key state.
  Message m;
  int step = 0;
  while (!display->finished()) {
    if (!PeekMessage(&m, kNoWindow, 0, 0, true)) continue;
    DispatchMessage(m);
    // The capture is taken after the third down is dispatched, so the rest of that press goes to
    // back.
    if (m.id == kMsgLeftDown && ++step == 3) SetCapture(back);
  }
  test::PumpAll();
  ReleaseCapture();
  const std::vector<Received> expected = {
      {front, kMsgLeftDown, kKeyStateLeft, PackPoint(5, 5)},
      {front, kMsgLeftUp, 0, PackPoint(5, 5)},
      {back, kMsgLeftDown, kKeyStateLeft, PackPoint(90, 70)},
      {back, kMsgLeftUp, 0, PackPoint(90, 70)},
      {back, kMsgLeftDown, kKeyStateLeft, PackPoint(50, 50)},
      {back, kMsgPointerMove, kKeyStateLeft, PackPoint(12, 22)},
      {back, kMsgLeftUp, 0, PackPoint(12, 22)},
  };
  EXPECT_EQ(Only(test::TakeReceived(), kMsgFirstPointer, kMsgLastPointer), expected);
  DestroyWindow(front);
  DestroyWindow(back);
}

TEST(WindowLayer, ADisabledWindowSwallowsThePointerAndKeysGoToTheForegroundWindow) {
  HeadlessDisplay* display = test::UseHeadless(100, 80, "tap 15 25\nkey 13\nquit");
  const WindowHandle back = MakeWindow(0, 0, 100, 80);
  const WindowHandle front = MakeWindow(10, 20, 30, 30);
  // The tap at (15, 25) falls on the disabled front window and reaches neither window, and the key
  // goes to back although front lies on top.
  EnableWindow(front, false);
  SetForegroundWindow(back);
  test::TakeReceived();
  EXPECT_TRUE(RunScript(display));  // the recorder quits on close
  const std::vector<Received> expected = {
      {back, kMsgKeyDown, 13, 0},
      {back, kMsgKeyUp, 13, 0},
      {back, kMsgSysCommand, kSysCommandClose, 0},
  };
  EXPECT_EQ(test::TakeReceived(), expected);
  DestroyWindow(front);
  DestroyWindow(back);
}

TEST(WindowLayer, ForegroundChangesAreAnnouncedToBothWindows) {
  test::UseHeadless(50, 50);
  const WindowHandle a = MakeWindow(0, 0, 10, 10, false);
  const WindowHandle b = MakeWindow(0, 0, 10, 10, false);
  SetForegroundWindow(a);
  test::TakeReceived();
  // The old window hears wparam 0 first, then the new one hears 1.
  SetForegroundWindow(b);
  EXPECT_EQ(test::TakeReceived(),
            (std::vector<Received>{{a, kMsgActivate, 0, 0}, {b, kMsgActivate, 1, 0}}));
  EXPECT_EQ(GetForegroundWindow(), b);
  DestroyWindow(a);
  DestroyWindow(b);
  // Destroying the foreground window clears the foreground.
  EXPECT_EQ(GetForegroundWindow(), kNoWindow);
}

TEST(WindowLayer, PaintingCopiesIntoTheScreenCutToTheWindowAndTheScreen) {
  HeadlessDisplay* display = test::UseHeadless(8, 6);
  const WindowHandle w = MakeWindow(5, 3, 4, 4);  // reaches past the right and bottom edges
  std::vector<uint16_t> picture(6 * 6);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>(i + 1);
  PaintContext context;
  ASSERT_TRUE(BeginPaint(w, &context));
  // EndPaint must present exactly once for the copy.
  const int64_t presents = display->presents();
  // Block (1, 1)-(5, 5) of the picture to client (-1, 0): the first column
  // falls left of the window.
  EXPECT_TRUE(context.CopyPixels(-1, 0, 5, 5, picture.data(), 6, 1, 1));
  EndPaint(&context);
  EXPECT_EQ(display->presents(), presents + 1);
  std::vector<uint16_t> screen(display->frame(), display->frame() + 8 * 6);
  std::vector<uint16_t> expected(8 * 6, 0);
  // Screen columns 5..7 of rows 3..5 take picture columns 2..4 of rows 1..3.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) expected[(3 + y) * 8 + 5 + x] = picture[(1 + y) * 6 + 2 + x];
  }
  EXPECT_EQ(screen, expected);

  // BeginPaint still succeeds on a hidden window, but CopyPixels then refuses.
  ShowWindow(w, false);
  ASSERT_TRUE(BeginPaint(w, &context));
  EXPECT_FALSE(context.CopyPixels(0, 0, 2, 2, picture.data(), 6, 0, 0));
  EndPaint(&context);
  EXPECT_EQ(std::vector<uint16_t>(display->frame(), display->frame() + 8 * 6),
            std::vector<uint16_t>(8 * 6, 0));  // hiding blackened its area
  DestroyWindow(w);
}

TEST(WindowLayer, HidingAWindowAsksTheWindowsBehindToPaintAgain) {
  test::UseHeadless(50, 50);
  const WindowHandle back = MakeWindow(0, 0, 50, 50);
  const WindowHandle front = MakeWindow(10, 10, 10, 10);
  const WindowHandle aside = MakeWindow(30, 30, 10, 10, false);
  // Shown without activation; PumpAll then handles the paints of all three windows, so only new
  // messages remain.
  ShowWindow(aside, true, false);
  test::PumpAll();
  // front's area, 10 to 19, overlaps back but not aside at (30, 30), so only back is asked to
  // paint again, and that one paint empties the queue.
  ShowWindow(front, false);
  Message m;
  ASSERT_TRUE(PeekMessage(&m, kNoWindow, 0, 0, true));
  EXPECT_EQ(m.id, kMsgPaint);
  EXPECT_EQ(m.window, back);
  DispatchMessage(m);
  EXPECT_FALSE(PeekMessage(&m, kNoWindow, 0, 0, false));
  for (WindowHandle h : {back, front, aside}) DestroyWindow(h);
}

TEST(WindowLayer, PlacementReportsTheNewRectangleAndKeepsWhatTheFlagsProtect) {
  test::UseHeadless(50, 50);
  const WindowHandle w = MakeWindow(1, 2, 3, 4, false);
  test::TakeReceived();
  // Static because the procedure is a lambda without captures, turned into a plain function
  // pointer; it cannot capture a local.
  static WindowPosition seen;
  SetWindowProcedure(w, [](WindowHandle h, uint32_t id, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (id == kMsgWindowPosChanged) seen = *reinterpret_cast<const WindowPosition*>(lp);
    return DefaultWindowProcedure(h, id, wp, lp);
  });
  // kPositionNoMove keeps x and y at 1 and 2 while the size changes; the message reports the
  // resulting rectangle and the flags passed.
  SetWindowPosition(w, ZPlace::kTopMost, 10, 20, 30, 40, kPositionNoMove);
  WindowRect rect;
  GetWindowRect(w, &rect);
  EXPECT_EQ(rect, (WindowRect{1, 2, 30, 40}));
  EXPECT_EQ(seen.x, 1);
  EXPECT_EQ(seen.width, 30);
  EXPECT_EQ(seen.flags, kPositionNoMove);
  GetClientRect(w, &rect);
  EXPECT_EQ(rect, (WindowRect{0, 0, 30, 40}));
  DestroyWindow(w);
}

TEST(WindowLayer, ClassNamesAreDeclaredOnceWhateverTheirCase) {
  EXPECT_TRUE(DeclareWindowClass({u"OnceOnly", test::RecordingProcedure}));
  // The same name in another case is refused, and the lookup below ignores case too.
  EXPECT_FALSE(DeclareWindowClass({u"ONCEONLY", test::RecordingProcedure}));
  EXPECT_TRUE(IsWindowClassDeclared(u"onceonly"));
  WindowSpec spec;
  spec.class_name = u"NoSuchClass";
  EXPECT_EQ(CreateWindow(spec), kNoWindow);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(WindowLayer, OnADeviceTopLevelWindowsAreListedAndAnswerForegroundRequests) {
  TestDevice device;
  // The previous device is put back at the end of the test.
  Device* previous = InstallDevice(&device.device());
  test::UseHeadless(50, 50);
  // This class posts quit when it is activated, which ends the GetMessage below.
  DeclareWindowClass(
      {u"ListedWindow", [](WindowHandle w, uint32_t id, uintptr_t wp, intptr_t lp) -> intptr_t {
         if (id == kMsgActivate && wp == 1) PostQuitMessage(0);
         return DefaultWindowProcedure(w, id, wp, lp);
       }});
  WindowSpec spec;
  spec.class_name = u"ListedWindow";
  spec.title = u"Listed";
  const WindowHandle listed = CreateWindow(spec);
  const WindowHandle other = MakeWindow(0, 0, 10, 10);
  // other, created later, has taken the foreground.
  EXPECT_EQ(GetForegroundWindow(), other);

  TopLevelWindow found;
  // Found although the class name is given in lower case.
  ASSERT_TRUE(FindTopLevelWindow(device.device(), u"listedwindow", &found));
  EXPECT_EQ(found.title, u"Listed");
  ASSERT_TRUE(RequestForeground(device.device(), found));
  test::PumpAll();  // the paints of the new windows
  Message m;
  // While waiting, GetMessage serves the request: listed is shown and activated, its procedure
  // posts quit, and GetMessage returns false.
  EXPECT_FALSE(GetMessage(&m));  // served while waiting; the activation quits
  EXPECT_EQ(GetForegroundWindow(), listed);
  EXPECT_TRUE(IsWindowVisible(listed));

  DestroyWindow(listed);
  DestroyWindow(other);
  // Destroyed windows are no longer listed on the device.
  EXPECT_FALSE(FindTopLevelWindow(device.device(), u"ListedWindow", &found));
  InstallDevice(previous);
}

}  // namespace
}  // namespace platform
