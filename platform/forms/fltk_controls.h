// The FLTK widgets of the desktop forms: a form window, push buttons, texts,
// the self-drawn check box and the progress bar, drawn in the classic
// desktop look (3D frames, a grey face). Only FLTK backend code includes
// this.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <string>

#include "platform/check_box_model.h"
#include "platform/forms.h"

namespace platform::fltk {

// The classic system colours.
struct Colours {
  static Fl_Color Face();        // button face and form background (212, 208, 200)
  static Fl_Color Highlight();   // white
  static Fl_Color Shadow();      // (128, 128, 128)
  static Fl_Color DarkShadow();  // (64, 64, 64)
  static Fl_Color Light();       // (212, 208, 200)
  static Fl_Color Text();        // black
  static Fl_Color Desktop();     // system colour 1: (58, 110, 165), the progress fill
};

// Opens the X display `name` for FLTK; false when it cannot be opened (FLTK
// itself would end the program).
bool OpenDisplay(const char* name);

// The forms' typeface: 11 pixels, regular or bold.
void SelectFont(bool bold = false);
// Installs the typefaces; called once the display is open.
void SetUpFonts();
// The width of `text` in the forms' regular face.
int TextWidth(const std::string& text);
// Draws `text` as it is (no symbols, no shortcut marks) with its top at y.
void DrawText(const std::string& text, int x, int y);
int LineHeight();

// True iff `text` shows whole where a control of `kind` at `rect` draws it.
bool TextFits(ControlKind kind, const FormRect& rect, const std::string& text);
// True iff `caption` fits the caption bar of a form `outer_width` wide.
bool CaptionFits(int outer_width, bool close_box, const std::string& caption);
// Where the caption's text may go: from kFormBorder + 3 up to this x.
int CaptionTextRight(int outer_width, bool close_box);

// A sunken frame two pixels wide around (x, y, w, h), edges inclusive.
void DrawSunkenFrame(int x, int y, int w, int h);
// A raised frame two pixels wide.
void DrawRaisedFrame(int x, int y, int w, int h);

// A push button whose text is drawn as it is.
class PushButton : public Fl_Button {
 public:
  PushButton(const ControlDescription& c, std::function<void()> pressed);
  void SetText(const std::string& text);
  void draw() override;

 private:
  std::string text_;
  std::function<void()> pressed_;
};

// Wrapped text, left-aligned at the top of its rectangle.
class TextBox : public Fl_Widget {
 public:
  explicit TextBox(const ControlDescription& c);
  void SetText(const std::string& text);
  void draw() override;

 private:
  std::string text_;
};

// The check box: a 13 x 13 sunken box at the left, centred vertically, and
// its text 18 pixels in; it toggles on the release of a press on it.
class CheckBox : public Fl_Widget {
 public:
  CheckBox(const ControlDescription& c, std::function<void(bool)> toggled);
  void SetChecked(bool checked);
  int handle(int event) override;
  void draw() override;

 private:
  std::string text_;
  CheckBoxModel model_;
  std::function<void(bool)> toggled_;
};

// The progress bar: a sunken frame and its fill.
class ProgressBar : public Fl_Widget {
 public:
  explicit ProgressBar(const ControlDescription& c);
  void SetFill(const FormRect& fill);  // in the form's client coordinates
  void draw() override;

 private:
  FormRect fill_;
};

// A form's window: the client area; the frame and caption come from the
// window manager (and are drawn into pictures by the screenshot code).
class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(int client_width, int client_height, const std::string& caption,
             std::function<void()> close);
  void draw() override;
  // A press in the top 18 rows that no control takes drags the window, as
  // its caption would.
  int handle(int event) override;

 private:
  std::string caption_;
  std::function<void()> close_;
  bool dragging_ = false;
  int drag_x_ = 0;
  int drag_y_ = 0;
};

}  // namespace platform::fltk
