/*
 * Implements a framed push button with up to four looks, indexed by state. Pointer events move
 * three flags: pressed_ (the owner allowed the press), inside_ (the pointer is over the client)
 * and holding_ (this button took the capture). A release inside the client after an allowed press
 * sends kEventClicked to the owner through Notify. Painting fills the look's background and
 * border, then centres the optional image and the caption vertically in equal gaps. A caption too
 * wide for one line is cut in two at the blank nearest its middle when two lines are allowed.
 */
#include "ui/button.h"

#include <algorithm>

#include "graphics/font.h"
#include "ui/skin_access.h"

namespace fw {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

CCaptionLines SplitCaption(std::string_view caption) {
  const size_t middle = caption.size() / 2;
  size_t cut = std::string_view::npos;
  size_t best = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != ' ') continue;
    const size_t distance = i > middle ? i - middle : middle - i;
    // With <= a later blank at equal distance wins. "aaa b ccc" has middle 4 and blanks at 3 and
    // 5, both at distance 1, so the cut is at 5, giving "aaa b" / "ccc".
    if (cut == std::string_view::npos || distance <= best) {
      cut = i;
      best = distance;
    }
  }
  // With no blank the whole trimmed caption is the first line and the second is empty.
  if (cut == std::string_view::npos) return {TrimBlanks(caption), {}};
  return {TrimBlanks(caption.substr(0, cut)), TrimBlanks(caption.substr(cut + 1))};
}

CButton::CButton(bool two_state) : CFramedView(0, 0, 0), two_state_(two_state) {}

void CButton::SetState(int32_t index, const CBankItem* image, Colour background, Colour border,
                       Colour text) {
  // Indices outside 0..3 are ignored.
  if (index < 0 || index > 3) return;
  states_[index] = {image, background, border, text};
  UpdateTransparency();
}

void CButton::SetTransparentColour(Colour colour) {
  transparent_ = ImageColour(colour);
  UpdateTransparency();
}

// Frame and client become see-through if any look's background equals transparent_. It is
// recomputed after each SetState and SetTransparentColour, so setup order does not matter.
void CButton::UpdateTransparency() {
  const bool see_through =
      std::any_of(std::begin(states_), std::end(states_),
                  [&](const CStateLook& s) { return s.background == transparent_; });
  Frame()->SetTransparent(see_through);
  Client()->SetTransparent(see_through);
}

// Caption, font and line count only mark the caption for re-measuring at the next paint. They do
// not repaint.
void CButton::SetCaption(const CNarrowString& caption) {
  caption_ = caption;
  caption_changed_ = true;
}

void CButton::SetFont(int32_t font) {
  font_ = font;
  caption_changed_ = true;
}

void CButton::SetLineCount(int32_t count) {
  line_count_ = count;
  caption_changed_ = true;
}

void CButton::SetSelected(bool selected) {
  selected_ = selected;
  Repaint();
}

void CButton::TakeCapture() {
  CapturePointer();
  holding_ = true;
}

// Releases only a capture this button took. kEventCaptureLost clears holding_ without releasing,
// since the manager has already moved the capture.
void CButton::DropCapture() {
  if (holding_) ReleasePointer();
  holding_ = false;
}

void CButton::OnClientEvent(int32_t code, intptr_t parameter) {
  // The record is dereferenced only in the pointer cases.
  const auto* record = reinterpret_cast<const CPointerRecord*>(parameter);
  switch (code) {
    case kEventInputChanged:
      DropCapture();
      pressed_ = inside_ = false;
      Repaint();
      break;
    case kEventLeftDown: {
      const bool inside = ClientRect().Contains(record->x, record->y);
      // The owner may clear allowed while handling kEventMayPress. A refused press still takes the
      // capture when the pointer is inside, so inside_ keeps being tracked.
      uint8_t allowed = 1;
      Notify(kEventMayPress, reinterpret_cast<intptr_t>(&allowed), true);
      if ((allowed || inside) && !holding_) TakeCapture();
      // pressed_ follows the owner's answer, not the pointer position.
      const bool pressed = allowed != 0;
      if (pressed != pressed_ || inside != inside_) {
        pressed_ = pressed;
        inside_ = inside;
        Repaint();
      }
      break;
    }
    case kEventPointerMove:
      if (ClientRect().Contains(record->x, record->y)) {
        if (!holding_) TakeCapture();
        if (!inside_) {
          inside_ = true;
          Repaint();
        }
      } else {
        // Outside and not pressed, the capture is let go. A pressed button keeps it, so coming
        // back in and releasing still clicks.
        if (!pressed_ && holding_) DropCapture();
        if (inside_) {
          inside_ = false;
          Repaint();
        }
      }
      break;
    case kEventLeftUp:
      DropCapture();
      if (pressed_) {
        inside_ = pressed_ = false;
        Repaint();
        // A click needs an allowed press and a release point inside the client rectangle. inside_
        // is not consulted.
        if (ClientRect().Contains(record->x, record->y)) Notify(kEventClicked, 0, true);
      }
      break;
    case kEventCaptureLost:
      holding_ = false;
      if (pressed_ || inside_) {
        pressed_ = inside_ = false;
        Repaint();
      }
      break;
    default:
      break;
  }
}

void CButton::Measure() {
  const CTextSize size = MeasureText(UiFont(font_), caption_.View());
  caption_width_ = size.width;
  caption_height_ = size.height;
  caption_changed_ = false;
}

void CButton::PaintClient(CCanvas& canvas) {
  const CRect r = ClientRect();
  shown_state_ = StateIndex();
  const CStateLook& look = states_[shown_state_];
  if (look.background != transparent_) canvas.FillRect(r, look.background);
  if (look.border != transparent_) canvas.Outline(r, look.border);
  // Measuring is deferred to the first paint after a change, and only for a non-empty caption.
  if (caption_changed_ && !caption_.IsEmpty()) Measure();

  const bool shown = !caption_.IsEmpty() && line_count_ > 0;
  const int32_t image_width = look.image ? static_cast<int32_t>(look.image->width) : 0;
  const int32_t image_height = look.image ? static_cast<int32_t>(look.image->height) : 0;
  // The height left after the image and line_count_ caption rows is split into three gaps, or into
  // two with no caption. For 80 high, a 46 image and 2 rows of 13: (80 - 46 - 26) / 3 = 2. Room
  // for line_count_ rows is kept even if the caption fits on one.
  int32_t gap = shown ? (r.Height() - image_height - caption_height_ * line_count_) / 3
                      : (r.Height() - image_height) / 2;
  // When the content is taller than the client, the gap is clamped to 0.
  gap = std::max(gap, 0);
  if (look.image)
    canvas.DrawImageKeyed(look.image, r.left + (r.Width() - image_width) / 2, r.top + gap,
                          transparent_);
  if (!shown) return;

  const CBitmapFont font = UiFont(font_);
  // The caption starts after the image and two gaps, for example 0 + 46 + 4 = 50.
  const int32_t top = r.top + image_height + 2 * gap;
  auto centred = [&](std::string_view line, int32_t y) {
    const int32_t width = MeasureText(font, line).width;
    DrawText(canvas, font, line, r.left + (r.Width() - width) / 2, y, look.text);
  };
  // One line when it fits or only one line is allowed. The second line is drawn caption_height_
  // below the first.
  if (caption_width_ <= r.Width() || line_count_ <= 1) {
    centred(caption_.View(), top);
    return;
  }
  const CCaptionLines lines = SplitCaption(caption_.View());
  centred(lines.first, top);
  centred(lines.second, top + caption_height_);
}

}  // namespace fw
