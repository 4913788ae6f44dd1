/*
 * Tests framed views on a 200 by 150 test host: each test gets a fresh display manager, drives it
 * with pointer records through Deliver and checks item rects, back-buffer pixels and a
 * notification log. CRecordingView logs "name own code" for its own notifications and "name from
 * sender code" for those of views it owns; in the logs 24 and 25 are the two notifications Close
 * sends, in that order.
 */
#include "ui/framed_view.h"

#include <gtest/gtest.h>

#include "test_host.h"
#include "ui/modal_view.h"
#include "ui/skin_access.h"

namespace fw {
namespace {

// A view that records the notifications it sees, as owner and as sender.
class CRecordingView : public CModalView {
 public:
  // Minimums of 0 leave the sizes to the border and title bar.
  CRecordingView(uint32_t flags, std::vector<std::string>* log, std::string name)
      : CModalView(flags, 0, 0), log_(log), name_(std::move(name)) {}
  // The base handler runs first, so modal behaviour stays; keep_code then stops that one code from
  // reaching the owner.
  void OnNotify(int32_t code, intptr_t parameter, uint8_t* pass_on) override {
    CModalView::OnNotify(code, parameter, pass_on);
    log_->push_back(name_ + " own " + std::to_string(code));
    if (code == keep_code) *pass_on = 0;
  }
  void OnOwnedNotify(CFramedView* sender, int32_t code, intptr_t) override {
    // Every sender in these tests is a CRecordingView.
    log_->push_back(name_ + " from " + static_cast<CRecordingView*>(sender)->name_ + " " +
                    std::to_string(code));
  }
  int32_t keep_code = -1;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class FramedViewTest : public ::testing::Test {
 protected:
  // The manager becomes Current() here, before any view, as the CFramedView constructor reads it.
  FramedViewTest() : host_(200, 150) { manager_ = MakeRef<CDisplayManager>(&host_); }

  CRef<CRecordingView> View(uint32_t flags, const std::string& name) {
    return MakeRef<CRecordingView>(flags, &log_, name);
  }
  void Pointer(int32_t code, int32_t x, int32_t y) {
    // Screen coordinates, left button.
    CPointerRecord record{x, y, kButtonLeft};
    manager_->Deliver(code, reinterpret_cast<intptr_t>(&record));
  }
  Colour Pixel(int32_t x, int32_t y) const { return manager_->BackBuffer().Pixel(x, y); }
  // Returns the log and leaves it empty for the next check.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  test::CTestHost host_;
  CRef<CDisplayManager> manager_;
  std::vector<std::string> log_;
};

TEST_F(FramedViewTest, MinimumsMakeRoomForTheBorderAndTheTitleBar) {
  struct Case {
    uint32_t flags;
    int32_t min_w, min_h, expected_w, expected_h, border;
  } cases[] = {
      {kBorderBevel | kViewTitleBar, 0, 0, 9, 28, 4},
      {kBorderBevel, 0, 0, 9, 9, 4},
      {kBorderLine, 0, 0, 3, 3, 1},
      {kBorderDouble | kViewTitleBar, 50, 10, 50, 24, 2},
      {kBorderSunken, 0, 40, 5, 40, 2},
      {0x50, 0, 0, 1, 1, 0},
  };
  // Traces: bevel with title bar gives 2*4+1 = 9 by 9+19 = 28; double with title bar asked 50 by
  // 10 gives 50 (over 5) by 5+19 = 24 (over 10); sunken asked 0 by 40 gives 5 by 40.
  for (const Case& c : cases) {
    auto view = MakeRef<CFramedView>(c.flags, c.min_w, c.min_h);
    EXPECT_EQ(view->MinWidth(), c.expected_w) << c.flags;
    EXPECT_EQ(view->MinHeight(), c.expected_h) << c.flags;
    EXPECT_EQ(view->BorderWidth(), c.border) << c.flags;
  }
}

TEST_F(FramedViewTest, TheTitleBarAndClientFillTheFrameInsideItsBorder) {
  auto view = View(kBorderBevel | kViewTitleBar | kViewCloseButton, "v");
  EXPECT_EQ(view->Frame()->Rect(), (CRect{0, 0, 99, 49}));
  // The bar spans the 92 pixels inside the 4-pixel bevel, 19 rows high; the client takes the
  // remaining 23 rows.
  EXPECT_EQ(view->TitleBar()->Rect(), (CRect{4, 4, 95, 22}));
  EXPECT_EQ(view->Client()->Rect(), (CRect{4, 23, 95, 45}));
  // The close button sits at the right end of the title bar.
  CScreenItem* close = view->TitleBar()->FirstChild();
  ASSERT_NE(close, nullptr);
  // 16 by 14, in title-bar coordinates.
  EXPECT_EQ(close->Rect(), (CRect{74, 2, 89, 15}));

  view->Place(nullptr, 10, 20, 4, 4, kPlaceMove | kPlaceSize);  // below the minimums
  // 4 by 4 is raised to the minimums 9 by 28, leaving a one-pixel client.
  EXPECT_EQ(view->Frame()->Rect(), (CRect{10, 20, 18, 47}));
  EXPECT_EQ(view->Client()->Rect(), (CRect{4, 23, 4, 23}));
  EXPECT_EQ(view->ClientRect(), (CRect{0, 0, 0, 0}));
}

TEST_F(FramedViewTest, BordersAreDrawnByStyle) {
  struct Pixel {
    int32_t x, y;
    int32_t colour;  // system colour
  };
  struct Case {
    uint32_t style;
    std::vector<Pixel> pixels;  // in a 20 x 20 frame
  } cases[] = {
      // Raised bands (the top-right corner takes the second colour), then
      // two light grey lines.
      {kBorderBevel,
       {{0, 0, kLightGray},
        {19, 0, kBlack},
        {1, 1, kWhite},
        {18, 18, kDarkGray},
        {2, 10, kLightGray},
        {3, 10, kLightGray}}},
      {kBorderSunken, {{0, 0, kDarkGray}, {19, 19, kWhite}, {1, 1, kBlack}, {18, 18, kLightGray}}},
      {kBorderDouble, {{0, 5, kBlack}, {1, 5, kBlack}}},
      {kBorderLine, {{0, 5, kBlack}, {19, 19, kBlack}}},
  };
  int32_t left = 0;
  // Frames sit 30 pixels apart so none overlaps the next.
  for (const Case& c : cases) {
    auto view = View(c.style, "v");
    view->Place(nullptr, left, 0, 20, 20, kPlaceMove | kPlaceSize);
    view->Show(true);
    for (const auto& p : c.pixels) {
      EXPECT_EQ(this->Pixel(left + p.x, p.y), SystemColour(p.colour))
          << c.style << " " << p.x << "," << p.y;
    }
    left += 30;
  }
}

TEST_F(FramedViewTest, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
  auto owner = View(0, "owner");
  auto view = View(kViewTitleBar | kViewCloseButton, "v");
  view->SetOwner(owner.get());
  view->Place(nullptr, 0, 0, 100, 60, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  view->Show(true);
  const CRect close = view->TitleBar()->FirstChild()->AbsoluteRect();
  const Colour released = Pixel(close.left, close.top);
  EXPECT_EQ(released, SystemColour(kWhite));

  // Pressing shows the sunken look; moving off shows the released one while the capture holds;
  // releasing off closes nothing and notifies nobody.
  Pointer(kEventLeftDown, close.left + 3, close.top + 3);
  EXPECT_EQ(Pixel(close.left, close.top), SystemColour(kBlack));  // held down
  Pointer(kEventPointerMove, close.left - 10, close.top);
  EXPECT_EQ(Pixel(close.left, close.top), released);
  Pointer(kEventLeftUp, close.left - 10, close.top);
  EXPECT_TRUE(view->Visible());
  EXPECT_TRUE(TakeLog().empty());

  // A press and release over the button closes: each notification goes to the view, then its
  // owner, and the capture is gone.
  Pointer(kEventLeftDown, close.left + 3, close.top + 3);
  Pointer(kEventLeftUp, close.left + 3, close.top + 3);
  EXPECT_FALSE(view->Visible());
  const std::vector<std::string> expected = {"v own 24", "owner from v 24", "v own 25",
                                             "owner from v 25"};
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(manager_->CaptureHolder(), nullptr);
}

TEST_F(FramedViewTest, DraggingTheTitleBarMovesTheViewAndBringsItToTheFront) {
  auto back = View(kViewTitleBar | kViewDraggable, "back");
  auto front = View(0, "front");
  back->Place(nullptr, 10, 10, 60, 40, kPlaceMove | kPlaceSize);
  front->Place(nullptr, 0, 0, 200, 150, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  back->Show(true);
  front->Show(true);
  front->Place(nullptr, 0, 0, 5, 5, kPlaceSize);  // uncovers the title bar
  EXPECT_EQ(manager_->FirstTopLevel(), front->Frame());
  // The press at (20, 15) hits back's title bar and brings back to the front; the moves add (5, 3)
  // and (10, 10) to its (10, 10) corner, giving (25, 23).
  Pointer(kEventLeftDown, 20, 15);
  EXPECT_EQ(manager_->FirstTopLevel(), back->Frame());
  Pointer(kEventPointerMove, 25, 18);
  Pointer(kEventPointerMove, 35, 28);
  Pointer(kEventLeftUp, 35, 28);
  EXPECT_EQ(back->Frame()->Rect().left, 25);
  EXPECT_EQ(back->Frame()->Rect().top, 23);
  EXPECT_EQ(manager_->CaptureHolder(), nullptr);
  Pointer(kEventPointerMove, 100, 100);  // released: no more dragging
  EXPECT_EQ(back->Frame()->Rect().left, 25);
}

TEST_F(FramedViewTest, TheOwnHandlerMayKeepANotificationFromTheOwner) {
  auto owner = View(0, "owner");
  auto view = View(0, "v");
  view->SetOwner(owner.get());
  // 28 is kept from the owner; 29 passes with pass_on true and stays with the view when pass_on is
  // false.
  view->keep_code = 28;
  view->Notify(28, 0, true);
  view->Notify(29, 0, true);
  view->Notify(29, 0, false);
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{"v own 28", "v own 29", "owner from v 29", "v own 29"}));
}

TEST_F(FramedViewTest, TheModalLoopEndsWhenTheViewClosesAndDisablesTheOthersMeanwhile) {
  auto other = View(0, "other");
  auto view = View(0, "v");
  // Both views are modal views in the registry.
  EXPECT_EQ(CModalView::RegistryCount(), 2);
  int steps = 0;
  // Each dispatch step checks that the view runs and the other rejects input; the third closes the
  // view, which ends the loop.
  host_.dispatch_one = [&] {
    EXPECT_TRUE(view->Running());
    EXPECT_FALSE(other->Frame()->AcceptsInput());
    if (++steps == 3) view->Close();
    return true;
  };
  view->RunModal();
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(view->Running());
  EXPECT_FALSE(view->Visible());
  EXPECT_TRUE(other->Frame()->AcceptsInput());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"v own 24", "v own 25"}));
}

TEST_F(FramedViewTest, TheModalLoopClosesTheViewWhenTheQuitComes) {
  auto view = View(0, "v");
  // A false return ends the loop, which then closes the view, as the log of both close
  // notifications shows.
  host_.dispatch_one = [] { return false; };
  view->RunModal();
  EXPECT_FALSE(view->Running());
  EXPECT_FALSE(view->Visible());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"v own 24", "v own 25"}));
}

TEST_F(FramedViewTest, TheSystemCloseReachesTheRunningModalView) {
  auto view = View(0, "v");
  // The first dispatch offers the system close, which the running view takes, as its two close
  // notifications show.
  host_.dispatch_one = [&] { return manager_->OfferClose(); };
  view->RunModal();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"v own 24", "v own 25"}));
  EXPECT_FALSE(manager_->OfferClose());  // nobody left to take it
}

TEST_F(FramedViewTest, TheRegistryGoesWithTheLastModalView) {
  {
    auto a = View(0, "a");
    EXPECT_EQ(CModalView::RegistryCount(), 1);
  }
  EXPECT_EQ(CModalView::RegistryCount(), 0);
}

}  // namespace
}  // namespace fw
