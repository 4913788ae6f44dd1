/*
 * Tests CWindow against a fresh headless display: creating a window declares its class, then calls
 * OnCreate and OnSizeOrMove in that order, and later moves, shows, disables and destroys it
 * through the platform calls. CTestWindow writes each callback into `log`, so each test clears the
 * log before a step and compares the entries that step produced. The second test declares a class
 * with its own procedure first, then checks that every message reaches that procedure before the
 * object.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"

namespace fw {
namespace {

using namespace platform;

// Gives CWindow the class name passed in, so a test can make it use a class it has declared
// beforehand.
class CTestWindow : public CWindow {
 public:
  explicit CTestWindow(std::u16string class_name) : class_name_(std::move(class_name)) {}
  CWindowClassInfo ClassInformation() override {
    CWindowClassInfo info = CWindow::ClassInformation();
    info.class_name = class_name_;
    return info;
  }
  void OnCreate() override { log.push_back("create"); }
  void OnSizeOrMove() override {
    // Makes entries such as "size 5,6 30x20", with the position and size read at the time of the
    // callback.
    log.push_back("size " + std::to_string(X()) + "," + std::to_string(Y()) + " " +
                  std::to_string(Width()) + "x" + std::to_string(Height()));
  }
  void OnPaint(PaintContext& context) override {
    log.push_back("paint");
    const uint16_t white[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Copies a 2x2 block of white pixels, stored with a row stride of 2, to the client origin; the
    // check of the frame after ShowWindow reads this block.
    context.CopyPixels(0, 0, 2, 2, white, 2, 0, 0);
  }
  std::vector<std::string> log;

 private:
  std::u16string class_name_;
};

void UseHeadless() {
  // A new 64x48 display for each test, with no script commands, so no test sees windows or pixels
  // from another.
  InstallDisplay(
      std::make_unique<HeadlessDisplay>(64, 48, std::vector<ScriptCommand>{}, "", false));
}

TEST(Window, CreationDeclaresTheClassAndTellsTheObjectInOrder) {
  UseHeadless();
  auto window = MakeRef<CTestWindow>(u"FrameworkTestWindow");
  window->Create(kNoWindow);
  ASSERT_NE(window->Handle(), kNoWindow);
  EXPECT_TRUE(IsWindowClassDeclared(u"FrameworkTestWindow"));
  EXPECT_TRUE(window->Created());
  EXPECT_TRUE(window->Enabled());
  // With no size given, the window sits at 0,0 and is 10x10; the client rectangle below is
  // inclusive, so it ends at 9,9.
  EXPECT_EQ(window->log, (std::vector<std::string>{"create", "size 0,0 10x10"}));
  EXPECT_EQ(window->GetClientRect(), (CRect{0, 0, 9, 9}));
  EXPECT_EQ(SendMessage(window->Handle(), kMsgFrameworkQuery, 0, 0), 1);

  window->log.clear();
  SetWindowPosition(window->Handle(), ZPlace::kTop, 5, 6, 30, 20, kPositionNoZOrder);
  // Moves and sizes nothing; the single log entry shows this call does not reach OnSizeOrMove.
  SetWindowPosition(window->Handle(), ZPlace::kTop, 0, 0, 0, 0, kPositionNoMove | kPositionNoSize);
  EXPECT_EQ(window->log, std::vector<std::string>{"size 5,6 30x20"});

  window->log.clear();
  ShowWindow(window->Handle(), true);  // activation repaints at once
  EXPECT_EQ(window->log, std::vector<std::string>{"paint"});
  // The frame is 64 pixels wide, so index 6*64+5 is x 5, y 6: the window's origin after the move,
  // where OnPaint put white.
  EXPECT_EQ(CurrentDisplay()->frame()[6 * 64 + 5], 0xFFFF);
  EnableWindow(window->Handle(), false);
  EXPECT_FALSE(window->Enabled());

  const WindowHandle handle = window->Handle();
  DestroyWindow(handle);
  EXPECT_EQ(window->Handle(), kNoWindow);
  EXPECT_FALSE(window->Created());
}

std::vector<uint32_t> g_seen_by_original;
// A free function cannot reach a test object, so it records each message id in this global vector.
intptr_t OriginalProcedure(WindowHandle window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  g_seen_by_original.push_back(id);
  // Answers 77 to this one private message and hands every other message to the default procedure.
  return id == kMsgPrivate + 50 ? 77 : DefaultWindowProcedure(window, id, wparam, lparam);
}

TEST(Window, AWindowOfAForeignClassPassesEveryMessageToItsOriginalProcedureFirst) {
  UseHeadless();
  ASSERT_TRUE(DeclareWindowClass({u"ForeignClass", OriginalProcedure}));
  auto window = MakeRef<CTestWindow>(u"ForeignClass");
  window->Create(kNoWindow);
  g_seen_by_original.clear();
  EXPECT_EQ(SendMessage(window->Handle(), kMsgPrivate + 50, 0, 0), 77);
  // The original procedure sees this message too, as the next check shows, but the result is the
  // object's 1.
  EXPECT_EQ(SendMessage(window->Handle(), kMsgFrameworkQuery, 0, 0),
            1);  // the object has the last word
  EXPECT_EQ(g_seen_by_original, (std::vector<uint32_t>{kMsgPrivate + 50, kMsgFrameworkQuery}));
  window.reset();  // destroys the window too
}

}  // namespace
}  // namespace fw
