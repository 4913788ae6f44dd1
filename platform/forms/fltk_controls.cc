/*
 * Draws the forms' controls by hand in fixed grey-face colours with a condensed font at 11 points,
 * and measures text for the fit checks and layouts. Each widget paints its whole rectangle itself.
 * The check box keeps its state in a CheckBoxModel fed by FLTK push, drag and release events, and
 * calls its toggled callback only after a release that toggles. A form window can be dragged by
 * its top rows when no child takes the push.
 */
#include "fltk_controls.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "platform/text_wrap.h"

namespace platform::fltk {

namespace {

// Two user font slots, named by SetUpFonts.
constexpr Fl_Font kRegular = FL_FREE_FONT;
constexpr Fl_Font kBold = static_cast<Fl_Font>(FL_FREE_FONT + 1);
constexpr int kFontSize = 11;

// Selects the regular font first, so the measured widths match the drawing.
std::vector<std::string> Wrapped(const std::string& text, int width) {
  SelectFont();
  return WrapText(text, width, [](std::string_view t) { return TextWidth(std::string(t)); });
}

}  // namespace

Fl_Color Colours::Face() { return fl_rgb_color(212, 208, 200); }
Fl_Color Colours::Highlight() { return fl_rgb_color(255, 255, 255); }
Fl_Color Colours::Shadow() { return fl_rgb_color(128, 128, 128); }
Fl_Color Colours::DarkShadow() { return fl_rgb_color(64, 64, 64); }
Fl_Color Colours::Light() { return fl_rgb_color(212, 208, 200); }
Fl_Color Colours::Text() { return fl_rgb_color(0, 0, 0); }
Fl_Color Colours::Desktop() { return fl_rgb_color(58, 110, 165); }

void SetUpFonts() {
  // A narrow face, so that the texts the forms were laid out for fit.
  Fl::set_font(kRegular, " DejaVu Sans Condensed");
  Fl::set_font(kBold, "BDejaVu Sans Condensed");
}

void SelectFont(bool bold) { fl_font(bold ? kBold : kRegular, kFontSize); }

int TextWidth(const std::string& text) {
  SelectFont();
  // Rounds the fractional width to the nearest pixel, e.g. 41.5 becomes 42.
  return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())) + 0.5);
}

int LineHeight() { return fl_height(); }

void DrawText(const std::string& text, int x, int y) {
  // y is the top of the line; the baseline is found from the font height minus its descent.
  fl_draw(text.c_str(), static_cast<int>(text.size()), x, y + fl_height() - fl_descent());
}

bool TextFits(ControlKind kind, const FormRect& rect, const std::string& text) {
  switch (kind) {
    case ControlKind::kButton:
      // A 75-wide button takes texts of up to 69 pixels.
      return TextWidth(text) <= rect.width - 6;  // inside the frame, a pixel to spare
    case ControlKind::kCheckBox:
      // 18 pixels for the box and its gap before the text, where draw places it.
      return 18 + TextWidth(text) <= rect.width && LineHeight() <= rect.height;
    case ControlKind::kLabel:
    case ControlKind::kText: {
      const std::vector<std::string> lines = Wrapped(text, rect.width);
      for (const std::string& line : lines) {
        if (TextWidth(line) > rect.width) return false;
      }
      // Lines are LineHeight plus one apart, and the last has no gap, e.g. three lines at height
      // 13 need 3 * 14 - 1 = 41 pixels.
      return static_cast<int>(lines.size()) * (LineHeight() + 1) - 1 <= rect.height;
    }
    case ControlKind::kProgressBar:
      return true;
  }
  return true;
}

int CaptionTextRight(int outer_width, bool close_box) {
  // A close box takes 18 more pixels from the right end of the caption text.
  const int right = outer_width - kFormBorder - 2;
  return close_box ? right - 16 - 2 : right;
}

bool CaptionFits(int outer_width, bool close_box, const std::string& caption) {
  SelectFont(true);
  const int width =
      static_cast<int>(fl_width(caption.c_str(), static_cast<int>(caption.size())) + 0.5);
  // The caption starts 3 pixels inside the border and is measured bold, rounded like TextWidth.
  return kFormBorder + 3 + width <= CaptionTextRight(outer_width, close_box);
}

namespace {

// Two pixel rings: the outer one's top and left edges in `outer_light`, its
// bottom and right in `outer_dark`; the inner one likewise.
void DrawFrame(int x, int y, int w, int h, Fl_Color outer_light, Fl_Color outer_dark,
               Fl_Color inner_light, Fl_Color inner_dark) {
  // r and b are the last pixel column and row.
  const int r = x + w - 1, b = y + h - 1;
  fl_color(outer_light);
  fl_xyline(x, y, r - 1);
  fl_yxline(x, y, b - 1);
  fl_color(outer_dark);
  fl_xyline(x, b, r);
  fl_yxline(r, y, b);
  fl_color(inner_light);
  fl_xyline(x + 1, y + 1, r - 2);
  fl_yxline(x + 1, y + 1, b - 2);
  fl_color(inner_dark);
  fl_xyline(x + 1, b - 1, r - 1);
  fl_yxline(r - 1, y + 1, b - 1);
}

}  // namespace

// Dark above and to the left, light below and to the right, so the frame looks pressed in.
void DrawSunkenFrame(int x, int y, int w, int h) {
  DrawFrame(x, y, w, h, Colours::Shadow(), Colours::Highlight(), Colours::DarkShadow(),
            Colours::Light());
}

void DrawRaisedFrame(int x, int y, int w, int h) {
  DrawFrame(x, y, w, h, Colours::Light(), Colours::DarkShadow(), Colours::Highlight(),
            Colours::Shadow());
}

PushButton::PushButton(const ControlDescription& c, std::function<void()> pressed)
    : Fl_Button(c.rect.x, c.rect.y, c.rect.width, c.rect.height),
      text_(c.text),
      pressed_(std::move(pressed)) {
  // FLTK's callback reaches the stored function through the self pointer.
  callback([](Fl_Widget*, void* self) { static_cast<PushButton*>(self)->pressed_(); }, this);
  if (!c.enabled) deactivate();
}

void PushButton::SetText(const std::string& text) {
  text_ = text;
  redraw();
}

void PushButton::draw() {
  const bool down = value() != 0;
  fl_color(Colours::Face());
  fl_rectf(x(), y(), w(), h());
  if (down) {
    fl_color(Colours::DarkShadow());
    fl_rect(x(), y(), w(), h());
    fl_color(Colours::Shadow());
    fl_rect(x() + 1, y() + 1, w() - 2, h() - 2);
  } else {
    DrawRaisedFrame(x(), y(), w(), h());
  }
  SelectFont();
  // Centred, and moved a pixel down and to the right while pressed.
  const int tx = x() + (w() - TextWidth(text_)) / 2 + (down ? 1 : 0);
  const int ty = y() + (h() - LineHeight()) / 2 + (down ? 1 : 0);
  if (active_r()) {
    fl_color(Colours::Text());
    DrawText(text_, tx, ty);
  } else {
    // Etched, as disabled buttons are.
    fl_color(Colours::Highlight());
    DrawText(text_, tx + 1, ty + 1);
    fl_color(Colours::Shadow());
    DrawText(text_, tx, ty);
  }
  // A dotted focus rectangle 4 pixels in, shown only on an active button.
  if (Fl::focus() == this && active_r()) {
    fl_color(Colours::Text());
    fl_line_style(FL_DOT);
    fl_rect(x() + 4, y() + 4, w() - 8, h() - 8);
    fl_line_style(0);
  }
}

TextBox::TextBox(const ControlDescription& c)
    : Fl_Widget(c.rect.x, c.rect.y, c.rect.width, c.rect.height), text_(c.text) {}

void TextBox::SetText(const std::string& text) {
  text_ = text;
  // The form's background under the old text is drawn again with it.
  if (window()) window()->damage(FL_DAMAGE_ALL, x(), y(), w(), h());
  redraw();
}

void TextBox::draw() {
  fl_color(Colours::Face());
  fl_rectf(x(), y(), w(), h());
  fl_push_clip(x(), y(), w(), h());
  fl_color(Colours::Text());
  int line_y = y();
  // Re-wraps on every draw to the current width; the clip keeps overflowing lines inside the box.
  for (const std::string& line : Wrapped(text_, w())) {
    DrawText(line, x(), line_y);
    line_y += LineHeight() + 1;
  }
  fl_pop_clip();
}

CheckBox::CheckBox(const ControlDescription& c, std::function<void(bool)> toggled)
    : Fl_Widget(c.rect.x, c.rect.y, c.rect.width, c.rect.height),
      text_(c.text),
      model_(c.checked),
      toggled_(std::move(toggled)) {
  if (!c.enabled) deactivate();
  clear_visible_focus();  // no tab stop
}

void CheckBox::SetChecked(bool checked) {
  if (model_.SetChecked(checked)) redraw();
}

// Each push, drag and release is taken by returning 1, so FLTK keeps sending the drag and release
// to this box even after the pointer leaves it.
int CheckBox::handle(int event) {
  switch (event) {
    case FL_PUSH:
      model_.PointerDown();
      redraw();
      return 1;
    case FL_DRAG:
      model_.PointerMove(Fl::event_inside(this) != 0);
      redraw();
      return 1;
    case FL_RELEASE:
      // Only a release after a push on this box toggles, and only then is the callback given the
      // new state.
      if (model_.PointerUp()) {
        redraw();
        toggled_(model_.checked());
      }
      return 1;
    default:
      return Fl_Widget::handle(event);
  }
}

void CheckBox::draw() {
  fl_color(Colours::Face());
  fl_rectf(x(), y(), w(), h());
  const int bx = x();
  // The 13-pixel box is centred vertically.
  const int by = y() + (h() - 13) / 2;
  DrawSunkenFrame(bx, by, 13, 13);
  // A lighter inner face while pressed.
  fl_color(model_.pressed_look() ? Colours::Light() : Colours::Highlight());
  fl_rectf(bx + 2, by + 2, 9, 9);
  if (model_.checked()) {
    // A tick of short strokes, three pixels thick.
    fl_color(Colours::DarkShadow());
    for (int i = 0; i < 3; ++i) {
      // Each stroke pair is drawn at three heights, one pixel apart, to give the thickness.
      fl_line(bx + 3, by + 5 + i, bx + 5, by + 7 + i);
      fl_line(bx + 5, by + 7 + i, bx + 9, by + 3 + i);
    }
  }
  SelectFont();
  fl_push_clip(x(), y(), w(), h());
  fl_color(active_r() ? Colours::Text() : Colours::Shadow());
  DrawText(text_, x() + 18, y() + (h() - LineHeight()) / 2);
  fl_pop_clip();
}

ProgressBar::ProgressBar(const ControlDescription& c)
    : Fl_Widget(c.rect.x, c.rect.y, c.rect.width, c.rect.height) {}

void ProgressBar::SetFill(const FormRect& fill) {
  fill_ = fill;
  redraw();
}

void ProgressBar::draw() {
  fl_color(Colours::Face());
  fl_rectf(x(), y(), w(), h());
  DrawSunkenFrame(x(), y(), w(), h());
  // The fill is drawn where it was given, not offset by the bar's position, and an empty fill
  // draws nothing.
  if (fill_.width > 0 && fill_.height > 0) {
    fl_color(Colours::Desktop());
    fl_rectf(fill_.x, fill_.y, fill_.width, fill_.height);
  }
}

FormWindow::FormWindow(int client_width, int client_height, const std::string& caption,
                       std::function<void()> close)
    : Fl_Double_Window(client_width, client_height), caption_(caption), close_(std::move(close)) {
  // FLTK keeps its own copy of the title.
  copy_label(caption_.c_str());
  color(Colours::Face());
  callback([](Fl_Widget*, void* self) { static_cast<FormWindow*>(self)->close_(); }, this);
}

void FormWindow::draw() {
  fl_color(Colours::Face());
  fl_rectf(0, 0, w(), h());
  draw_children();
}

}  // namespace platform::fltk

namespace platform::fltk {

int FormWindow::handle(int event) {
  // Client rows from the top that drag the window.
  constexpr int kDragRows = 18;
  switch (event) {
    case FL_PUSH:
      // Children get the push first, so a control in the top rows takes it and no drag starts.
      if (Fl_Double_Window::handle(event)) return 1;
      if (Fl::event_y() >= kDragRows) return 0;
      dragging_ = true;
      // The pointer's offset from the window origin, kept so that the window moves along with the
      // pointer.
      drag_x_ = Fl::event_x_root() - x();
      drag_y_ = Fl::event_y_root() - y();
      return 1;
    case FL_DRAG:
      if (!dragging_) break;
      position(Fl::event_x_root() - drag_x_, Fl::event_y_root() - drag_y_);
      return 1;
    case FL_RELEASE:
      if (!dragging_) break;
      dragging_ = false;
      return 1;
    default:
      break;
  }
  return Fl_Double_Window::handle(event);
}

}  // namespace platform::fltk
