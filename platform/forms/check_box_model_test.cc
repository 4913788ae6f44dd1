/*
 * Drives the check box model through pointer sequences and direct sets, checking when the state
 * toggles, when the pressed look shows, and what each call returns.
 */
#include "platform/check_box_model.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CheckBoxModel, TogglesOnTheReleaseWhereverThePointerIs) {
  CheckBoxModel box;
  box.PointerDown();
  EXPECT_TRUE(box.pressed_look());
  EXPECT_FALSE(box.checked());  // not yet: only the release toggles
  box.PointerMove(false);
  EXPECT_FALSE(box.pressed_look());
  box.PointerMove(true);
  EXPECT_TRUE(box.pressed_look());
  box.PointerMove(false);
  EXPECT_TRUE(box.PointerUp());  // released outside: still a toggle
  EXPECT_TRUE(box.checked());
  EXPECT_FALSE(box.pressed_look());
  EXPECT_FALSE(box.tracking());

  box.PointerDown();
  EXPECT_TRUE(box.PointerUp());
  EXPECT_FALSE(box.checked());
}

TEST(CheckBoxModel, AReleaseWithoutAPressOnTheBoxDoesNothing) {
  CheckBoxModel box(true);
  // With no press first, tracking is off, so the move leaves the look unchanged and the release
  // reports no toggle.
  box.PointerMove(true);
  EXPECT_FALSE(box.pressed_look());
  EXPECT_FALSE(box.PointerUp());
  EXPECT_TRUE(box.checked());
}

TEST(CheckBoxModel, SetCheckedReportsOnlyAChange) {
  CheckBoxModel box;
  // Setting the value it already holds returns false and changes nothing.
  EXPECT_FALSE(box.SetChecked(false));
  EXPECT_TRUE(box.SetChecked(true));
  EXPECT_FALSE(box.SetChecked(true));
  EXPECT_TRUE(box.checked());
}

}  // namespace
}  // namespace platform
