#include "ui/slider.h"

#include <gtest/gtest.h>

#include "bank_writer.h"
#include "test_screen.h"
#include "ui/button.h"

namespace fw {
namespace {

// A 16 x 10 raw thumb of one colour.
class SliderTest : public test::ScreenTest {
 protected:
  SliderTest() {
    banks::CBankWriter writer;
    writer.AddRawImage(16, 10, std::vector<uint16_t>(160, kThumb));
    bank_bytes_ = writer.Finish();
    slider_ = MakeRef<CSlider>();
    slider_->SetThumb(CBank(bank_bytes_.data()).Item(0), kDefaultTransparent);
    Put(slider_.get(), 10, 50, 200, 30);  // client 200 x 30, track rows 10..18
    owner_->TakeCodes();
  }
  // Pointer events at client coordinates.
  void At(int32_t code, int32_t x, int32_t y = 15) { Pointer(code, 10 + x, 50 + y); }

  static constexpr Colour kThumb = 0xF800;
  std::vector<uint8_t> bank_bytes_;
  CRef<CSlider> slider_;
};

TEST_F(SliderTest, PositionsSpreadOverTheTrackLessTheThumb) {
  EXPECT_EQ(slider_->PositionCount(), 8);
  EXPECT_EQ(slider_->PositionX(7), 184);
  EXPECT_EQ(slider_->PositionX(1), 26);
  EXPECT_EQ(slider_->Track(), (CRect{0, 10, 199, 18}));
  slider_->SetPositionCount(1);
  EXPECT_EQ(slider_->PositionX(0), 100);
}

TEST_F(SliderTest, ATapOnTheTrackStepsAtThePressAndMovesTowardItAtTheRelease) {
  At(kEventLeftDown, 120);
  EXPECT_EQ(slider_->Position(), 1);
  At(kEventLeftUp, 120);
  EXPECT_EQ(slider_->Position(), 4);  // x 105, the last one left of 120
  EXPECT_EQ(owner_->TakeCodes(),
            (std::vector<int32_t>{kEventValueChanged, kEventValueChanged, kEventClicked}));
  EXPECT_FALSE(slider_->HoldsCapture());

  // 50 pixels right of the thumb: one step, and the release stays there.
  slider_->SetPosition(0);
  owner_->TakeCodes();
  At(kEventLeftDown, 50);
  At(kEventLeftUp, 50);
  EXPECT_EQ(slider_->Position(), 1);
  EXPECT_EQ(owner_->TakeCodes(), (std::vector<int32_t>{kEventValueChanged, kEventClicked}));
}

TEST_F(SliderTest, DraggingTheThumbFollowsThePointer) {
  At(kEventLeftDown, 3);  // within 5 of the thumb's x
  EXPECT_EQ(slider_->Position(), 0);
  At(kEventPointerMove, 100);
  EXPECT_EQ(slider_->Position(), 3);  // the highest whose x (78) is left of 100
  At(kEventPointerMove, 30);
  EXPECT_EQ(slider_->Position(),
            2);  // going left: stop where the left neighbour (26) is at or left of 30
  At(kEventPointerMove, -40);
  EXPECT_EQ(slider_->Position(), 0);
  At(kEventLeftUp, -40);
  EXPECT_EQ(slider_->Position(), 0);  // moved: the release does not step
  EXPECT_EQ(owner_->TakeCodes().back(), kEventClicked);
}

TEST_F(SliderTest, SmallMovesAfterAStepDoNotDrag) {
  At(kEventLeftDown, 60);  // steps to 1 (x 26)
  At(kEventPointerMove, 64);
  EXPECT_EQ(slider_->Position(), 1);
  At(kEventPointerMove, 120);  // now more than 5 away from the press: drags
  EXPECT_EQ(slider_->Position(), 4);
  At(kEventLeftUp, 120);
  EXPECT_EQ(slider_->Position(), 4);
}

TEST_F(SliderTest, PressesOffTheTrackAreIgnored) {
  At(kEventLeftDown, 120, 2);
  At(kEventLeftUp, 120, 2);
  EXPECT_EQ(slider_->Position(), 0);
  EXPECT_TRUE(owner_->TakeCodes().empty());
}

TEST_F(SliderTest, PositionChangesAreCheckedAndTheCountResetsAPositionBeyondIt) {
  slider_->SetPosition(5);
  EXPECT_EQ(owner_->TakeCodes(), std::vector<int32_t>{kEventValueChanged});
  slider_->SetPosition(5);
  slider_->SetPosition(8);
  slider_->SetPosition(-1);
  EXPECT_TRUE(owner_->TakeCodes().empty());
  slider_->SetPositionCount(4);
  EXPECT_EQ(slider_->Position(), 0);
  slider_->SetPosition(3);
  slider_->SetPositionCount(6);
  EXPECT_EQ(slider_->Position(), 3);
}

TEST_F(SliderTest, PaintsTheRampTheOutlineAndTheThumb) {
  const Colour start = PackColour(0, 0, 0), end = PackColour(248, 252, 248);
  slider_->SetColours(0x8410, 0x001F, start, end);
  slider_->SetPosition(2);
  const int32_t y = 50 + 15;
  EXPECT_EQ(Pixel(10 + 100, 50 + 1), 0x8410);  // background above the track
  EXPECT_EQ(Pixel(10 + 0, y), 0x001F);         // the outline at the track's left
  EXPECT_EQ(Pixel(10 + 1, y), start);          // the first column of the bar
  EXPECT_EQ(Pixel(10 + 198, y), RampColour(start, end, 197, 198));
  EXPECT_EQ(Pixel(10 + 52 + 8, y), kThumb);                               // the thumb at position 2
  EXPECT_EQ(RampColour(start, end, 99, 198), PackColour(120, 124, 120));  // p = 50
}

}  // namespace
}  // namespace fw
