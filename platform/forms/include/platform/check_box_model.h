// The self-drawn check box's behaviour, apart from any toolkit.
//
// A press captures the pointer and shows the box pressed; moving while
// captured shows it pressed only while the pointer is inside; the release
// ends the capture, clears the pressed look and toggles the tick wherever
// the pointer is. A release without a press on the box does nothing.
#pragma once

namespace platform {

class CheckBoxModel {
 public:
  explicit CheckBoxModel(bool checked = false) : checked_(checked) {}

  bool checked() const { return checked_; }
  bool pressed_look() const { return pressed_look_; }
  bool tracking() const { return tracking_; }

  // True iff the tick changed.
  bool SetChecked(bool checked);
  void PointerDown();
  void PointerMove(bool inside);
  // True iff the release toggled the tick (the press was on the box).
  bool PointerUp();

 private:
  bool checked_;
  bool pressed_look_ = false;
  bool tracking_ = false;
};

}  // namespace platform
