/*
 * Tests SplitCaption's choice of blank and CButton on a test screen. The fixture places a button
 * at (20, 20), 60 by 40, with distinct colours for the normal and pushed looks. Pixel reads
 * therefore show which look was painted, and owner_->TakeCodes shows which notifications the owner
 * received. Pointer drives press, move and release sequences, and the tests check capture, clicks,
 * refused presses, layout of image and caption, and a two-state button's selection.
 */
#include "ui/button.h"

#include <gtest/gtest.h>

#include "graphics/builtin_banks.h"
#include "graphics/font.h"
#include "test_screen.h"
#include "ui/skin_access.h"

namespace fw {
namespace {

// "ab cd ef" has middle 4 and blanks at 2 and 5, so 5 wins. "  spaced   out  " has a blank exactly
// at the middle, 8, and trimming removes the rest.
TEST(CaptionSplit, CutsAtTheBlankNearestTheMiddleTheLaterOnATie) {
  struct Case {
    const char* caption;
    const char* first;
    const char* second;
  } cases[] = {
      {"aaa b ccc", "aaa b", "ccc"},  // blanks 1 either side of the middle: the later
      {"ab cd ef", "ab cd", "ef"},    // the nearer
      {"Hello world", "Hello", "world"},     {"Nospacesatall", "Nospacesatall", ""},
      {"  spaced   out  ", "spaced", "out"},  // trimmed
  };
  for (const Case& c : cases) {
    const CCaptionLines lines = SplitCaption(c.caption);
    EXPECT_EQ(lines.first, c.first) << c.caption;
    EXPECT_EQ(lines.second, c.second) << c.caption;
  }
}

class ButtonTest : public test::ScreenTest {
 protected:
  ButtonTest() {
    button_ = MakeRef<CButton>(false);
    button_->SetState(CButton::kNormal, nullptr, kNormalBack, kNormalBorder, 0);
    button_->SetState(CButton::kPushed, nullptr, kPushedBack, kPushedBorder, 0);
    Put(button_.get(), 20, 20, 60, 40);
  }
  static constexpr Colour kNormalBack = 0x1111, kNormalBorder = 0x2222;
  static constexpr Colour kPushedBack = 0x3333, kPushedBorder = 0x4444;
  CRef<CButton> button_;
};

// The normal look is fully transparent, so the screen behind stays visible. After release the
// pushed fill must be gone again, including the corner where a border would be.
TEST_F(ButtonTest, AButtonWithoutABackgroundShowsWhatLiesBehindItOnceReleased) {
  auto bare = MakeRef<CButton>(false);
  bare->SetState(CButton::kNormal, nullptr, kDefaultTransparent, kDefaultTransparent, 0);
  bare->SetState(CButton::kPushed, nullptr, kPushedBack, kPushedBorder, 0);
  Put(bare.get(), 100, 20, 60, 40);
  EXPECT_EQ(Pixel(130, 40), 0xFFFF);  // the background behind it
  Pointer(kEventLeftDown, 130, 40);
  EXPECT_EQ(Pixel(130, 40), kPushedBack);
  Pointer(kEventLeftUp, 130, 40);
  EXPECT_EQ(Pixel(130, 40), 0xFFFF);  // not the pushed look left behind
  EXPECT_EQ(Pixel(100, 20), 0xFFFF);
}

TEST_F(ButtonTest, PressingInsideShowsItPushedAndReleasingInsideClicks) {
  EXPECT_EQ(Pixel(20, 20), kNormalBorder);
  EXPECT_EQ(Pixel(40, 40), kNormalBack);
  Pointer(kEventLeftDown, 40, 40);
  EXPECT_TRUE(button_->Pressed());
  EXPECT_TRUE(button_->HoldsCapture());
  EXPECT_EQ(Pixel(20, 20), kPushedBorder);
  EXPECT_EQ(Pixel(40, 40), kPushedBack);
  // The release point differs from the press point but is still inside, so it clicks.
  Pointer(kEventLeftUp, 41, 41);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_FALSE(button_->HoldsCapture());
  EXPECT_EQ(Pixel(40, 40), kNormalBack);
  EXPECT_EQ(owner_->TakeCodes(), (std::vector<int32_t>{kEventMayPress, kEventClicked}));
}

TEST_F(ButtonTest, ReleasingOutsideSendsNoClickButComingBackInFirstDoes) {
  Pointer(kEventLeftDown, 40, 40);
  Pointer(kEventPointerMove, 100, 100);
  EXPECT_FALSE(button_->Inside());
  EXPECT_TRUE(button_->HoldsCapture());  // still pressed: it keeps following
  Pointer(kEventLeftUp, 100, 100);
  // Releasing outside sends no click. Only kEventMayPress from the press is recorded.
  EXPECT_EQ(owner_->TakeCodes(), std::vector<int32_t>{kEventMayPress});
  EXPECT_FALSE(button_->HoldsCapture());
  EXPECT_EQ(Pixel(40, 40), kNormalBack);

  Pointer(kEventLeftDown, 40, 40);
  Pointer(kEventPointerMove, 100, 100);
  Pointer(kEventPointerMove, 30, 30);
  EXPECT_TRUE(button_->Inside());
  Pointer(kEventLeftUp, 30, 30);
  EXPECT_EQ(owner_->TakeCodes(), (std::vector<int32_t>{kEventMayPress, kEventClicked}));
}

// The owner refuses, so pressed_ stays false. Because the pointer is inside, the capture is still
// taken. Moving out then drops it, since nothing is pressed.
TEST_F(ButtonTest, ARefusedPressKeepsTheNormalLookAndNeverClicks) {
  owner_->refuse_press = true;
  Pointer(kEventLeftDown, 40, 40);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_TRUE(button_->Inside());
  EXPECT_TRUE(button_->HoldsCapture());  // it still tracks the pointer
  EXPECT_EQ(Pixel(40, 40), kNormalBack);
  Pointer(kEventPointerMove, 100, 100);
  EXPECT_FALSE(button_->HoldsCapture());
  Pointer(kEventLeftUp, 40, 40);
  EXPECT_EQ(owner_->TakeCodes(), std::vector<int32_t>{kEventMayPress});
}

TEST_F(ButtonTest, LosingTheCaptureOrTheInputClearsThePress) {
  Pointer(kEventLeftDown, 40, 40);
  auto other = MakeRef<CButton>(false);
  Put(other.get(), 100, 100, 10, 10);
  // The button is told kEventCaptureLost and clears its press. It does not ask to keep the
  // capture, so when the other button releases, no item holds it.
  other->CapturePointer();  // takes the capture away
  EXPECT_FALSE(button_->Pressed());
  EXPECT_EQ(Pixel(40, 40), kNormalBack);
  other->ReleasePointer();

  Pointer(kEventLeftDown, 40, 40);
  // kEventInputChanged makes the button drop its capture, leaving the manager with no holder.
  manager_->SetInputAcceptance(button_->Client(), false);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_FALSE(button_->HoldsCapture());
  EXPECT_EQ(manager_->CaptureHolder(), nullptr);
}

TEST_F(ButtonTest, TheImageAndCaptionShareTheHeightInThirds) {
  // The image is centred at (100 - 46) / 2 = 27.
  const CBankItem* image = UiImage(20);  // 46 x 46
  ASSERT_EQ(image->width, 46u);
  const Colour text = 0x001F;
  auto button = MakeRef<CButton>(false);
  button->SetState(CButton::kNormal, image, 0xFFFF, kDefaultTransparent, text);
  button->SetFont(1);
  button->SetCaption("Go");
  Put(button.get(), 100, 10, 100, 80);
  // Caption 13 high on 2 lines: gap (80 - 46 - 26) / 3 = 2; the image at
  // (27, 2); the caption from row 46 + 4 = 50, centred.
  auto expected = CCanvas::Create(100, 80);
  expected->FillRect(0, 0, 99, 79, 0xFFFF);
  expected->DrawImageKeyed(image, 27, 2, kDefaultTransparent);
  const CBitmapFont font = UiFont(1);
  DrawText(*expected, font, "Go", (100 - MeasureText(font, "Go").width) / 2, 50, text);
  // Counts differing pixels against a canvas drawn by hand with the expected layout.
  int mismatches = 0;
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 100; ++x) mismatches += Pixel(100 + x, 10 + y) != expected->Pixel(x, y);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ButtonTest, AWideCaptionTakesTwoLinesOnlyWhenItHasABlankAndTwoLinesAreAllowed) {
  const Colour text = 0x07E0;
  struct Case {
    const char* caption;
    int32_t lines;
    bool second_row;
  } cases[] = {
      {"Wide caption here", 2, true},
      {"Wide caption here", 1, false},
      {"Unbreakablecaptionword", 2, false},
  };
  for (const Case& c : cases) {
    auto button = MakeRef<CButton>(false);
    button->SetState(CButton::kNormal, nullptr, 0xFFFF, kDefaultTransparent, text);
    button->SetFont(0);
    button->SetLineCount(c.lines);
    button->SetCaption(c.caption);
    Put(button.get(), 0, 100, 60, 45);
    // Gap (45 - 13 * lines) / 3; the first line from row gap, the second 13 lower.
    const int32_t gap = (45 - 13 * c.lines) / 3;
    const CRect first{0, 100 + 2 * gap, 59, 100 + 2 * gap + 12};
    const CRect second{0, first.bottom + 1, 59, first.bottom + 13};
    EXPECT_TRUE(Shows(first, text)) << c.caption;
    EXPECT_EQ(Shows(second, text), c.second_row) << c.caption << " " << c.lines;
    button.reset();
  }
}

TEST_F(ButtonTest, ATwoStateButtonShowsItsSelection) {
  auto radio = MakeRef<CButton>(true);
  radio->SetState(CButton::kNormal, nullptr, 0x1000, kDefaultTransparent, 0);
  radio->SetState(CButton::kPushed, nullptr, 0x2000, kDefaultTransparent, 0);
  radio->SetState(CButton::kSelectedNormal, nullptr, 0x3000, kDefaultTransparent, 0);
  radio->SetState(CButton::kSelectedPushed, nullptr, 0x4000, kDefaultTransparent, 0);
  Put(radio.get(), 100, 100, 20, 20);
  EXPECT_EQ(Pixel(110, 110), 0x1000);
  radio->SetSelected(true);
  EXPECT_EQ(Pixel(110, 110), 0x3000);
  Pointer(kEventLeftDown, 110, 110);
  EXPECT_EQ(Pixel(110, 110), 0x4000);
  // ShownState reports the index painted last.
  EXPECT_EQ(radio->ShownState(), CButton::kSelectedPushed);
  Pointer(kEventLeftUp, 110, 110);
  EXPECT_TRUE(radio->Selected());  // the button never changes its own selection
  EXPECT_EQ(Pixel(110, 110), 0x3000);
}

}  // namespace
}  // namespace fw
