/*
 * Tests CDisplayManager against a fake 40 x 30 host, a hand-driven tick source and test items that
 * write to a shared log. Each test builds items with the Item helper, clears the log with TakeLog,
 * acts on the manager, then checks log entries, back-buffer pixels, host counters and manager
 * state. The painting tests follow Invalidate, Distribute and PaintItems: items paint back to
 * front, parents before children, only where nothing opaque in front covers them, and uncovered
 * screen is filled with 0xFFFF. The rest cover placing, pointer routing, capture, focus, timers,
 * resizing and close offers.
 */
#include "ui/display_manager.h"

#include <gtest/gtest.h>

#include "test_host.h"
#include "test_item.h"

namespace fw {
namespace {

using test::CTestItem;

// The manager reads time only through FakeTicks, so tests step this value by hand to cross a
// deadline exactly, for example 299 ms and then 1 more to reach a 300 ms timer. It is never reset,
// so the tests rely only on differences.
uint32_t g_now = 1000;
uint32_t FakeTicks() { return g_now; }

class DisplayManagerTest : public ::testing::Test {
 protected:
  // Rectangles have inclusive right and bottom edges, so this 40 x 30 host is covered by {0, 0,
  // 39, 29}, the rectangle the full-screen invalidations use.
  DisplayManagerTest() : host_(40, 30) { manager_ = MakeRef<CDisplayManager>(&host_, FakeTicks); }
  // Removes every item made through Item from the manager before the members, items_ among them,
  // are destroyed.
  ~DisplayManagerTest() override {
    for (auto& item : items_) manager_->Remove(item.get());
  }

  // A shown item at (x, y) of w x h, in front of the items made before it:
  // top-level, or the front-most child of `parent`.
  CTestItem* Item(const std::string& name, Colour colour, int32_t x, int32_t y, int32_t w,
                  int32_t h, CScreenItem* parent = nullptr, bool show = true) {
    items_.push_back(MakeRef<CTestItem>(name, colour, &log_));
    CTestItem* item = items_.back().get();
    // The item is added at top level first. Place with kPlaceFrontChild then puts it in front,
    // under `parent` when one is given.
    manager_->AddTopLevel(item);
    manager_->Place(item, parent, x, y, w, h, kPlaceFrontChild | kPlaceMove | kPlaceSize);
    // With show false the item stays hidden, so a test can set flags such as transparency before
    // the item is first shown.
    if (show) manager_->Show(item, true);
    return item;
  }

  // Returns the entries logged so far and empties the log, so each expectation sees only what
  // happened since the previous call.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  Colour Pixel(int32_t x, int32_t y) const { return manager_->BackBuffer().Pixel(x, y); }

  // The record's address is the event's integer argument. It lives only for the Deliver call.
  void Press(int32_t code, int32_t x, int32_t y, uint32_t buttons = kButtonLeft) {
    CPointerRecord record{x, y, buttons};
    manager_->Deliver(code, reinterpret_cast<intptr_t>(&record));
  }

  test::CTestHost host_;
  CRef<CDisplayManager> manager_;
  std::vector<CRef<CTestItem>> items_;
  std::vector<std::string> log_;
};

TEST_F(DisplayManagerTest, PaintsBackToFrontOnlyWhatNothingInFrontCoversAndFillsTheRestWhite) {
  // Painting is locked while the items are made, so nothing is drawn until UnlockPaint. The scene
  // is then painted in one pass, counted as one host redraw.
  manager_->LockPaint();
  CTestItem* back = Item("back", 0x1111, 0, 0, 20, 20);
  CTestItem* front = Item("front", 0x2222, 5, 5, 10, 10);
  CTestItem* child = Item("child", 0x3333, 2, 3, 4, 4, front);  // screen (7, 8)-(10, 11)
  manager_->Invalidate(back, {0, 0, 39, 29});
  TakeLog();
  manager_->UnlockPaint();
  // Back to front, each parent before its child. The child's screen corner is front's (5, 5) plus
  // its own (2, 3), giving (7, 8); at 4 x 4 it ends at (10, 11).
  const std::vector<std::string> expected = {"back paint 0,0-19,19", "front paint 5,5-14,14",
                                             "child paint 7,8-10,11"};
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(Pixel(0, 0), 0x1111);
  EXPECT_EQ(Pixel(5, 5), 0x2222);
  EXPECT_EQ(Pixel(10, 11), 0x3333);
  // Back spans columns 0 to 19, so (20, 0) meets no item and is left to the background fill.
  EXPECT_EQ(Pixel(20, 0), 0xFFFF);  // uncovered: background
  EXPECT_EQ(Pixel(39, 29), 0xFFFF);
  EXPECT_EQ(host_.redraws, 1);
  // The update rectangle is the union of every filled or copied piece, here the whole screen.
  // TakeUpdateRect also resets it to empty.
  EXPECT_EQ(manager_->TakeUpdateRect(), (CRect{0, 0, 39, 29}));
  EXPECT_TRUE(manager_->InvalidRegion().empty());
  for (CScreenItem* item : {static_cast<CScreenItem*>(back), static_cast<CScreenItem*>(front),
                            static_cast<CScreenItem*>(child)}) {
    EXPECT_TRUE(item->PendingPaint().empty());
    EXPECT_FALSE(item->NeedsPaint());
  }
}

TEST_F(DisplayManagerTest, AnItemPendsOnlyItsPartsThatNoChildOrFrontItemCovers) {
  CTestItem* back = Item("back", 0x1111, 0, 0, 20, 20);
  Item("front", 0x2222, 0, 0, 20, 10);  // covers the top half
  TakeLog();
  manager_->LockPaint();
  manager_->Invalidate(back, {0, 0, 39, 29});
  // Paint returns at once while paint_lock_ is above zero, and the invalid region is kept for
  // later.
  manager_->Paint();  // locked: nothing happens yet
  EXPECT_TRUE(TakeLog().empty());
  // Invalidation already leaves out what the front item hides.
  EXPECT_EQ(Area(manager_->InvalidRegion()), 40 * 30 - 20 * 10);
  manager_->UnlockPaint();
  // Front hides rows 0 to 9 and is itself not invalidated, so only back's lower half pends. The
  // rest of the region is background and logs nothing.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"back paint 0,10-19,19"});
}

TEST_F(DisplayManagerTest, ATransparentItemPaintsOverWhatIsBehindIt) {
  CTestItem* back = Item("back", 0x1111, 0, 0, 10, 10);
  manager_->LockPaint();
  // Made hidden so it is already transparent when Show invalidates it.
  CTestItem* glass = Item("glass", 0x4444, 2, 2, 4, 4, nullptr, false);
  glass->SetTransparent(true);
  manager_->Show(glass, true);
  TakeLog();
  manager_->Invalidate(back, {0, 0, 9, 9});
  manager_->UnlockPaint();
  // The item behind still paints the whole area, before the glass.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"back paint 0,0-9,9", "glass paint 2,2-5,5"}));
  EXPECT_EQ(Pixel(3, 3), 0x4444);
}

TEST_F(DisplayManagerTest, ShowingAnItemWhoseParentIsHiddenPaintsNothing) {
  CTestItem* parent = Item("parent", 0x1111, 0, 0, 10, 10, nullptr, false);
  TakeLog();
  const int32_t redraws = host_.redraws;
  CTestItem* child = Item("child", 0x2222, 0, 0, 5, 5, parent);
  // The child's own visible flag is set, yet no paint is logged and the host is not redrawn.
  EXPECT_TRUE(child->Visible());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"child 3 11", "child 0 0"}));
  EXPECT_EQ(host_.redraws, redraws);
  // Pixel 0 rather than 0xFFFF shows that not even the background fill ran.
  EXPECT_EQ(Pixel(1, 1), 0);  // the back buffer starts black and stays so
}

TEST_F(DisplayManagerTest, InvalidationIsCutToTheUsableRectangle) {
  // Invalidate intersects each rectangle with the host's usable rectangle. This item spans rows 20
  // to 29, so only rows 26 to 29 are painted and row 25 stays black.
  host_.SetUsableTop(26);
  Item("item", 0x1111, 0, 20, 10, 10);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"item 3 15", "item paint 0,26-9,29", "item 0 0",
                                                 "item 20 0"}));
  EXPECT_EQ(Pixel(0, 25), 0);
}

TEST_F(DisplayManagerTest, PlacingReportsTheKindOfChangeAndTheFrontItem) {
  CTestItem* a = Item("a", 0x1111, 0, 0, 10, 10);
  CTestItem* b = Item("b", 0x2222, 20, 0, 10, 10);
  TakeLog();
  // kPlaceInFront moves a in front of b, so a becomes the first top-level item.
  manager_->Place(a, b, 0, 0, 0, 0, kPlaceInFront);
  std::vector<std::string> log = TakeLog();
  EXPECT_EQ(log, (std::vector<std::string>{"a 3 2", "b 19 0", "a 20 0"}));
  EXPECT_EQ(manager_->FirstTopLevel(), a);
  manager_->Place(a, nullptr, 1, 2, 0, 0, kPlaceMove);
  EXPECT_EQ(TakeLog().back(), "a 3 4");
  manager_->Place(a, nullptr, 0, 0, 5, 10, kPlaceSize);
  EXPECT_EQ(TakeLog().back(), "a 3 8");
  // The move sets the corner to (1, 2) and the size to 5 x 10. With inclusive edges that is right
  // 1 + 5 - 1 = 5 and bottom 2 + 10 - 1 = 11.
  EXPECT_EQ(a->Rect(), (CRect{1, 2, 5, 11}));
}

TEST_F(DisplayManagerTest, PointerGoesToTheDeepestHitItemInItsOwnCoordinates) {
  CTestItem* panel = Item("panel", 0x1111, 10, 10, 20, 20);
  Item("button", 0x2222, 5, 5, 5, 5, panel);
  CTestItem* glass = Item("glass", 0x3333, 0, 0, 40, 30, nullptr, false);
  manager_->Place(glass, panel, 0, 0, 0, 0, kPlaceInFront);
  glass->SetTransparent(true);
  glass->hit = false;
  manager_->Show(glass, true);
  TakeLog();
  // The button's screen corner is the panel's (10, 10) plus (5, 5), so (16, 17) reaches it as 1,2.
  // The glass covers the whole screen, but with hit false it lets the press through.
  Press(kEventLeftDown, 16, 17,
        kButtonLeft | kButtonShift);  // under the glass, which lets it through
  // (12, 12) misses the button and reaches the panel as 2,2.
  Press(kEventLeftDown, 12, 12);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"button 4 1,2 b18", "panel 4 2,2 b2"}));
  glass->hit = true;
  Press(kEventLeftDown, 16, 17);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"glass 4 16,17 b2"});
  // An item that takes no input keeps its children from being hit and
  // swallows the press.
  glass->hit = false;
  manager_->SetInputAcceptance(panel, false);
  TakeLog();
  Press(kEventLeftDown, 16, 17);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(DisplayManagerTest, TheCaptureStackHandsTheCaptureBackWhenTheLoserKeptItsPlace) {
  CTestItem* a = Item("a", 0x1111, 0, 0, 10, 10);
  CTestItem* b = Item("b", 0x2222, 20, 0, 10, 10);
  TakeLog();
  manager_->CapturePointer(a);
  // A second capture by the holder logs nothing and pushes nothing.
  manager_->CapturePointer(a);  // already held: nothing
  a->keep_capture = 1;
  manager_->CapturePointer(b);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"a 18"});
  Press(kEventPointerMove, 0, 0);  // over a, but b holds the capture
  // Pointer coordinates are made relative to the capture holder. b's corner is at x 20, so screen
  // (0, 0) becomes -20,0.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"b 7 -20,0 b2"});
  manager_->ReleasePointer();
  EXPECT_EQ(manager_->CaptureHolder(), a);
  manager_->ReleasePointer();
  EXPECT_EQ(manager_->CaptureHolder(), nullptr);
  // The host is told once when capture begins and once when it ends, not at each change of holder.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"begin capture", "end capture"}));

  // Without keeping its place the loser is gone for good.
  a->keep_capture = 0;
  manager_->CapturePointer(a);
  manager_->CapturePointer(b);
  manager_->ReleasePointer();
  // With keep_capture 0, a is not restored when b releases, so no one holds the capture.
  EXPECT_EQ(manager_->CaptureHolder(), nullptr);
}

TEST_F(DisplayManagerTest, KeysTicksAndTimersReachTheirItems) {
  CTestItem* a = Item("a", 0x1111, 0, 0, 10, 10);
  CTestItem* b = Item("b", 0x2222, 20, 0, 10, 10);
  TakeLog();
  manager_->Deliver(kEventKeyDown, 13);  // no focus: dropped
  manager_->SetFocus(a);
  manager_->SetFocus(b);
  manager_->Deliver(kEventKeyDown, 13);
  manager_->Deliver(kEventTimer, reinterpret_cast<intptr_t>(a));
  manager_->Deliver(kEventFrontGained, 0);  // not routed
  // The key argument 13 appears in b's entry. The timer event's argument is the item pointer
  // itself, and that item receives the event.
  const std::vector<std::string> expected = {"a 17", "a 16", "b 17", "b 12 13", "a 21 0"};
  EXPECT_EQ(TakeLog(), expected);
}

TEST_F(DisplayManagerTest, TheWorkerPeriodFollowsTheTimerTable) {
  struct Case {
    std::vector<int32_t> periods;
    int32_t expected;
  } cases[] = {{{}, 125}, {{300}, 25}, {{2}, 1}, {{1000, 1500}, 125}, {{7}, 1}};
  for (const Case& c : cases) {
    CTestItem* item = Item("t", 0, 0, 0, 1, 1, nullptr, false);
    for (int32_t p : c.periods) manager_->AddTimer(item, p);
    EXPECT_EQ(manager_->WorkerPeriod(), c.expected);
    EXPECT_EQ(item->HasTimer(), !c.periods.empty());
    manager_->RemoveTimer(item);
    EXPECT_EQ(manager_->WorkerPeriod(), 125);
    EXPECT_FALSE(item->HasTimer());
  }
  host_.calls.clear();
  CTestItem* item = Item("t", 0, 0, 0, 1, 1, nullptr, false);
  manager_->AddTimer(item, 300);
  // The host is asked only when the period changes: 300 gives 25, and 600 leaves it at 25, so no
  // call is made.
  manager_->AddTimer(item, 600);  // still 25: the host is not asked again
  manager_->RemoveTimer(item);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"period 25", "period 125"}));
}

TEST_F(DisplayManagerTest, ThePeriodicStepFiresWhatIsDue) {
  CTestItem* a = Item("a", 0, 0, 0, 1, 1, nullptr, false);
  manager_->SetFocus(a);
  manager_->AddTimer(a, 300);
  TakeLog();
  g_now += 299;
  manager_->PeriodicStep();
  EXPECT_TRUE(TakeLog().empty());
  g_now += 1;
  manager_->PeriodicStep();
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"a 21 0"});
  g_now += 200;  // 500 since the start: the default timer ticks the focus item
  manager_->PeriodicStep();
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"a 15 0"});
  manager_->Remove(a);
  g_now += 1000;
  manager_->PeriodicStep();
  EXPECT_TRUE(TakeLog().empty());
}

// The host grows from 40 x 30 to 50 x 35. The back buffer is remade at the new size, the old
// picture is kept, and only the new strips (x 40 and up, y 30 and up) are filled with background.
TEST_F(DisplayManagerTest, ASizeChangeKeepsThePictureAndPaintsTheNewStrips) {
  Item("a", 0x1111, 0, 0, 10, 10);
  TakeLog();
  host_.Resize(50, 35);
  manager_->Deliver(kEventSizeChanged, 0);
  EXPECT_EQ(manager_->BackBuffer().Surface()->Width(), 50);
  EXPECT_EQ(Pixel(5, 5), 0x1111);
  EXPECT_EQ(Pixel(45, 5), 0xFFFF);
  EXPECT_EQ(Pixel(5, 33), 0xFFFF);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"a 22 0"});
}

TEST_F(DisplayManagerTest, TheCloseGoesToTheFrontItemThatTakesIt) {
  CTestItem* a = Item("a", 0, 0, 0, 1, 1);
  Item("b", 0, 0, 0, 1, 1);
  TakeLog();
  // No item takes the close, so the offer fails. Once a accepts, the only entry logged is a's,
  // although b is in front.
  EXPECT_FALSE(manager_->OfferClose());
  a->closes = true;
  EXPECT_TRUE(manager_->OfferClose());
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"a 25 0"});
}

}  // namespace
}  // namespace fw
