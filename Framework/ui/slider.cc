/*
 * A slider with count_ evenly spaced positions, whose x values come from PositionX across the
 * track width less the thumb width. A press near the thumb starts a drag. A press elsewhere on the
 * track steps one position toward it, and the release then walks toward the press if the pointer
 * never dragged. Every real change of position repaints and notifies kEventValueChanged, and each
 * release notifies kEventClicked. Painting draws the background, a bar of one colour or a ramp,
 * its outline, and then the thumb.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cstdlib>

#include "ui/skin_access.h"

namespace fw {
namespace {

// How near the thumb's x a press grabs it, and how far the pointer must go
// before a press that stepped starts to drag.
constexpr int32_t kGrab = 5;

}  // namespace

Colour RampColour(Colour start, Colour end, int32_t i, int32_t n) {
  // p is a percentage. With i 99 and n 198, p = 9900 / 198 = 50, so each channel lies halfway
  // between start and end. An n of 0 or less gives the start colour.
  const int32_t p = n > 0 ? i * 100 / n : 0;
  const CRgb a = UnpackColour(start), b = UnpackColour(end);
  auto mix = [p](int32_t s, int32_t e) {
    return static_cast<uint8_t>(s * (100 - p) / 100 + e * p / 100);
  };
  return PackColour(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

CSlider::CSlider()
    : CFramedView(0, 0, 0),
      transparent_(PackColour(0, 128, 128)),
      border_(SystemColour(kBlack)),
      background_(SystemColour(kLightGray)),
      bar_start_(SystemColour(kWhite)),
      bar_end_(SystemColour(kWhite)) {}

void CSlider::SetPositionCount(int32_t count) {
  if (count == count_) return;
  count_ = count;
  // A position beyond the new count is reset to 0 rather than clamped, so position 5 with count 4
  // becomes 0.
  if (position_ >= count_) position_ = 0;
  Repaint();
}

void CSlider::SetPosition(int32_t position) {
  // The same position or one out of range is ignored without a notification.
  if (position == position_ || position < 0 || position >= count_) return;
  position_ = position;
  Repaint();
  Notify(kEventValueChanged, 0, true);
}

void CSlider::SetBaseHeight(int32_t height) {
  if (height == base_height_) return;
  base_height_ = height;
  Repaint();
}

void CSlider::SetThumb(const CBankItem* image, Colour transparent) {
  thumb_ = image;
  transparent_ = ImageColour(transparent);
}

void CSlider::SetColours(Colour background, Colour border, Colour bar_start, Colour bar_end) {
  background_ = background;
  border_ = border;
  bar_start_ = bar_start;
  bar_end_ = bar_end;
}

CRect CSlider::Track() const {
  const CRect c = ClientRect();
  // Centres the track vertically. With client rows 0 to 29 and base height 9, top = 14 - 4 = 10
  // and bottom = 18.
  const int32_t top = (c.top + c.bottom) / 2 - base_height_ / 2;
  return {c.left, top, c.right, top + base_height_ - 1};
}

int32_t CSlider::PositionX(int32_t i) const {
  const int32_t width = Track().Width();
  if (count_ < 2) return width / 2;
  // With track width 200, thumb width 16 and count 8, position 7 is at 184 * 7 / 7 = 184 and
  // position 1 at 184 / 7 = 26. With a count below 2, the thumb sits at half the width.
  return (width - ThumbWidth()) * i / (count_ - 1);
}

void CSlider::Press(int32_t x, int32_t y) {
  press_x_ = x;
  const CRect track = Track();
  const int32_t thumb_x = PositionX(position_);
  const bool on_track_rows = y >= track.top && y <= track.bottom;
  // A press that is neither within kGrab of the thumb on the track rows nor inside the track
  // leaves pressed_ false, so the moves and the release after it are ignored.
  if (std::abs(x - thumb_x) <= kGrab && on_track_rows) {
    CapturePointer();
    dragging_ = pressed_ = true;
  } else if (track.Contains(x, y)) {
    // The step goes toward the press and is clamped to the valid range.
    const int32_t step = thumb_x < x ? 1 : -1;
    SetPosition(std::clamp(position_ + step, 0, count_ - 1));
    CapturePointer();
    dragging_ = false;
    pressed_ = true;
  }
  moved_ = false;
}

void CSlider::Move(int32_t x) {
  // After a press that stepped, moves within kGrab of the press x are ignored. Dragging_ stays
  // false, so this check is made again on every move.
  if (!dragging_ && std::abs(x - press_x_) <= kGrab) return;
  int32_t p = position_;
  // Walks one position at a time while the neighbour still lies beyond x. From position 0 with x
  // 100, it passes 26, 52 and 78 and stops at 3, because 105 is not left of 100.
  if (x < PositionX(position_)) {
    while (p > 0 && PositionX(p - 1) > x) --p;
  } else {
    while (p + 1 < count_ && PositionX(p + 1) < x) ++p;
  }
  SetPosition(p);
  moved_ = true;
}

void CSlider::Up() {
  // In centre mode the press is compared half a thumb width further left.
  const int32_t press = centre_ ? press_x_ - ThumbWidth() / 2 : press_x_;
  // Runs only if no drag move happened and the press is more than kGrab from the thumb. After a
  // tap at 120 has stepped to 1 (x 26), the walk passes 52, 78 and 105 and stops at 4.
  if (!moved_ && std::abs(press - PositionX(position_)) > kGrab) {
    int32_t p = position_;
    if (PositionX(p) < press) {
      while (p + 1 < count_ && PositionX(p + 1) < press) ++p;
    } else {
      while (p > 0 && PositionX(p - 1) > press) --p;
    }
    SetPosition(p);
  }
  ReleasePointer();
  pressed_ = dragging_ = false;
  Notify(kEventClicked, 0, true);
}

void CSlider::OnClientEvent(int32_t code, intptr_t parameter) {
  const auto* record = reinterpret_cast<const CPointerRecord*>(parameter);
  switch (code) {
    case kEventLeftDown:
      Press(record->x, record->y);
      break;
    case kEventPointerMove:
      if (pressed_) Move(record->x);
      break;
    case kEventLeftUp:
      if (pressed_) Up();
      break;
    case kEventCaptureLost:
      // Losing capture only clears pressed_, so later moves and releases are ignored and no click
      // is notified.
      pressed_ = false;
      break;
    default:
      break;
  }
}

void CSlider::PaintClient(CCanvas& canvas) {
  const CRect client = ClientRect();
  canvas.FillRect(client, background_);
  const CRect track = Track();
  // The bar leaves one pixel at each side for the outline, plus half a thumb width in centre mode.
  const int32_t inset = 1 + (centre_ ? ThumbWidth() / 2 : 0);
  const CRect bar{track.left + inset, track.top + 1, track.right - inset, track.bottom - 1};
  if (bar_start_ == bar_end_) {
    canvas.FillRect(bar, bar_start_);
  } else if (!bar.IsEmpty()) {
    const int32_t n = bar.Width();
    // The ramp is drawn one column at a time, each column with its own mixed colour.
    for (int32_t i = 0; i < n; ++i) {
      canvas.FillRect(bar.left + i, bar.top, bar.left + i, bar.bottom,
                      RampColour(bar_start_, bar_end_, i, n));
    }
  }
  canvas.Outline({bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1}, border_);
  if (thumb_) {
    // The thumb is centred on the client height, not on the track.
    const int32_t y = (client.Height() - static_cast<int32_t>(thumb_->height)) / 2;
    canvas.DrawImageKeyed(thumb_, PositionX(position_), y, transparent_);
  }
}

}  // namespace fw
