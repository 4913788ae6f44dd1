/*
 * Holds a check box's checked state and follows one pointer press: PointerDown starts tracking,
 * PointerMove sets the pressed look, and PointerUp flips the state.
 */
#include "platform/check_box_model.h"

namespace platform {

bool CheckBoxModel::SetChecked(bool checked) {
  if (checked == checked_) return false;
  checked_ = checked;
  return true;
}

void CheckBoxModel::PointerDown() {
  tracking_ = true;
  pressed_look_ = true;
}

void CheckBoxModel::PointerMove(bool inside) {
  if (tracking_) pressed_look_ = inside;
}

bool CheckBoxModel::PointerUp() {
  if (!tracking_) return false;
  tracking_ = false;
  pressed_look_ = false;
  checked_ = !checked_;
  return true;
}

}  // namespace platform
