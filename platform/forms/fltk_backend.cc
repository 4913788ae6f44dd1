// The forms as FLTK windows on an X display, for a user or driven by a
// script (every command carried out as real pointer events on the real
// widgets), with a picture of each form when asked.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "fltk_controls.h"
// The X headers under FLTK's define Status, a name of ours.
#undef Status
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fltk_screenshot.h"
#include "platform/forms_setup.h"
#include "platform/rgb_png.h"
#include "platform/text_wrap.h"
#include "script_driver.h"

namespace platform {

namespace {

using fltk::CheckBox;
using fltk::FormWindow;
using fltk::ProgressBar;
using fltk::PushButton;
using fltk::TextBox;

// A press and release of the left button at (x, y) of `window`, through
// FLTK's own event dispatch: a disabled widget, or a window behind a modal
// one, does not get it.
void Click(Fl_Window& window, int x, int y) {
  // Both window-relative and root coordinates are set, because handlers read either one: the check
  // box asks whether the pointer is inside it, and the form window drags by root position.
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
  Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  Fl::e_state = FL_BUTTON1;
  // The push carries button 1 in the state and the release has it cleared, as a real button would
  // report them.
  Fl::handle(FL_PUSH, &window);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, &window);
}

class FltkFormsBackend;

// One form as a FormWindow holding one widget per control, keyed by control name. It serves both
// the owner's FormView calls and the script driver's ScriptedForm calls, and it stays on the
// backend's open list until Close.
class FltkView final : public FormView, public ScriptedForm {
 public:
  FltkView(FltkFormsBackend& backend, const FormDescription& form, FormEvents& events);
  // Destroying a view that is still open closes it, which also takes its closing picture and takes
  // it off the backend's list.
  ~FltkView() override { Close(); }

  void SetText(const std::string& control, const std::string& text) override;
  // An unknown control name is ignored, here and in the other setters.
  void SetEnabled(const std::string& control, bool enabled) override {
    Control* c = Find(control);
    if (!c) return;
    if (enabled) {
      c->widget->activate();
    } else {
      c->widget->deactivate();
    }
    c->widget->redraw();
  }
  void SetChecked(const std::string& control, bool checked) override {
    Control* c = Find(control);
    // Only check boxes take this; the widget redraws only on a change and does not call its
    // toggled callback, so the owner hears nothing back.
    if (c && c->check_box) c->check_box->SetChecked(checked);
  }
  // Only the fill rectangle reaches the bar; the percent is kept on the view for Pump, which asks
  // the driver whether a scripted cancel is due at it.
  void SetFill(const std::string& control, const FormRect& fill, int percent) override {
    Control* c = Find(control);
    if (!c || !c->bar) return;
    c->bar->SetFill(fill);
    percent_ = percent;
  }
  void Close() override;
  bool IsOpen() const override { return window_ != nullptr; }

  // ScriptedForm
  const FormDescription& form() const override { return form_; }
  // Press and Toggle both go through ClickOn, so a script command becomes a real click on the
  // widget's centre.
  Status Press(const std::string& control) override {
    return ClickOn(control, ControlKind::kButton, "button");
  }
  Status Toggle(const std::string& control) override {
    return ClickOn(control, ControlKind::kCheckBox, "check box");
  }
  // Runs the window's callback, the same path the close box takes, so the owner's CloseRequested
  // decides what happens.
  void RequestClose() override { window_->do_callback(); }
  bool Enabled(const std::string& control) override {
    Control* c = Find(control);
    // active_r is also false when any parent is inactive.
    return c && c->widget->active_r();
  }
  void ForceClose() override { Close(); }
  void Shot(const std::string& name) override;

  void Show(bool modal);
  Fl_Window* window() { return window_; }
  int percent() const { return percent_; }
  // Set once a picture under the form's own name is taken, so later shows and the closing picture
  // do not repeat it.
  bool shot_taken = false;

 private:
  // The kind plus the one typed pointer that matches it; widget points at the same object and the
  // other pointers stay null. The window owns all of these widgets.
  struct Control {
    ControlKind kind;
    Fl_Widget* widget;
    PushButton* button = nullptr;
    TextBox* text = nullptr;
    CheckBox* check_box = nullptr;
    ProgressBar* bar = nullptr;
  };
  Control* Find(const std::string& control) {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : &it->second;
  }
  // Fails when the name is missing, belongs to another kind, or the widget is inactive; otherwise
  // it clicks the centre, e.g. a rect of {50, 90, 75, 25} is clicked at (87, 102).
  Status ClickOn(const std::string& control, ControlKind kind, const char* what) {
    Control* c = Find(control);
    if (!c || c->kind != kind) return NoControl(form_, what, control);
    if (!c->widget->active_r()) return DisabledControl(form_, control);
    Click(*window_, c->widget->x() + c->widget->w() / 2, c->widget->y() + c->widget->h() / 2);
    return Status();
  }

  FltkFormsBackend& backend_;
  FormDescription form_;
  FormEvents& events_;
  // Created in the constructor and handed to delete_widget by Close; null means closed.
  FormWindow* window_ = nullptr;
  std::map<std::string, Control> controls_;
  // Stays -1 until SetFill first gives a percent.
  int percent_ = -1;
};

// Opens views, runs them modally or pumps the modeless ones, and shows message boxes; with a
// ScriptDriver, each wait for the user is replaced by the script. It keeps raw pointers to the
// open views, which take themselves off in Close.
class FltkFormsBackend final : public FormsBackend {
 public:
  FltkFormsBackend(std::optional<ScriptDriver> driver, std::shared_ptr<Transcript> transcript,
                   std::string screenshots)
      : driver_(std::move(driver)),
        transcript_(std::move(transcript)),
        screenshots_(std::move(screenshots)) {}

  std::unique_ptr<FormView> Open(const FormDescription& form, FormEvents& events) override {
    // The view is registered before it is handed out; the caller owns it, and its Close removes it
    // from open_.
    auto view = std::make_unique<FltkView>(*this, form, events);
    open_.push_back(view.get());
    return view;
  }

  void RunModal(FormView& base) override {
    // The cast holds only for views this backend opened.
    auto& view = static_cast<FltkView&>(base);
    if (!view.IsOpen()) return;
    // Shown and settled before the picture, so the picture holds the drawn window.
    view.Show(true);
    Settle();
    TakeShot(view, view.form().name);
    if (driver_) {
      // Without a script, FLTK waits for events until the form has closed.
      RunScripted(*driver_, view, &Settle);
    } else {
      while (view.IsOpen()) Fl::wait();
    }
  }

  // Shows any modeless view not shown yet and handles what is pending; with a script, it lets the
  // driver cancel each view whose percent has reached a due cancel. It always returns true.
  bool Pump() override {
    for (FltkView* view : open_) {
      if (!view->window()->shown()) view->Show(false);
    }
    Settle();
    if (driver_) {
      // Loops over a copy because a cancel can close a view, and Close erases that view from
      // open_.
      for (FltkView* view : std::vector<FltkView*>(open_)) {
        const UiCommand* command = driver_->CancelDue(view->percent());
        if (!command) continue;
        driver_->Cancel(*view, *command);
        Settle();
      }
    }
    return true;
  }

  MessageAnswer ShowMessage(const MessageBoxDescription& message) override;

  void Forget(FltkView* view) { std::erase(open_, view); }
  // A caption that does not fit is written to the transcript as a cut line and to stderr; the form
  // still opens.
  void CheckCaption(const FormDescription& form) {
    if (fltk::CaptionFits(form.width, form.close_box, form.caption)) return;
    transcript_->Write({"cut", form.name, "caption", form.caption});
    std::fprintf(stderr, "pelquin: the caption of the form %s does not fit: %s\n",
                 form.name.c_str(), form.caption.c_str());
  }
  // Says so when a text does not fit where the form shows it.
  void CheckFit(const FormDescription& form, const std::string& control, ControlKind kind,
                const FormRect& rect, const std::string& text) {
    if (fltk::TextFits(kind, rect, text)) return;
    transcript_->Write({"cut", form.name, control, text});
    std::fprintf(stderr, "pelquin: the text of %s on the form %s does not fit: %s\n",
                 control.c_str(), form.name.c_str(), text.c_str());
  }
  // A picture of a form when pictures are asked for.
  void TakeShot(FltkView& view, const std::string& name) {
    // A picture under the form's own name is taken at most once per view; pictures under other
    // names are taken each time they are asked for.
    if (view.shot_taken && name == view.form().name) return;
    if (name == view.form().name) view.shot_taken = true;
    TakeShot(*view.window(), view.form().caption, view.form().close_box, name);
  }
  void TakeShot(Fl_Window& window, const std::string& caption, bool close_box,
                const std::string& name);

 private:
  // Handles what the toolkit has pending (drawing above all) without waiting.
  static void Settle() {
    Fl::flush();
    Fl::check();
  }

  std::optional<ScriptDriver> driver_;
  std::shared_ptr<Transcript> transcript_;
  std::string screenshots_;
  // Counts the pictures so that each name gets a two-digit order prefix.
  int shots_ = 0;
  std::vector<FltkView*> open_;
};

FltkView::FltkView(FltkFormsBackend& backend, const FormDescription& form, FormEvents& events)
    : backend_(backend), form_(form), events_(events) {
  // The window is sized to the client area that ClientArea gives for the form's outer size.
  const FormRect client = ClientArea(form.width, form.height);
  // The close box and RequestClose both reach the owner's CloseRequested through this callback.
  window_ = new FormWindow(client.width, client.height, form.caption,
                           [this] { events_.CloseRequested(); });
  // Widgets made between begin and end become children of the window.
  window_->begin();
  backend_.CheckCaption(form);
  for (const ControlDescription& c : form.controls) {
    backend_.CheckFit(form, c.name, c.kind, c.rect, c.text);
    // Starts as the kind with a null widget; the switch fills in the matching pointer.
    Control control{c.kind, nullptr};
    switch (c.kind) {
      case ControlKind::kButton:
        // The name is captured by value, so the callback does not depend on the loop variable.
        control.button = new PushButton(c, [this, name = c.name] { events_.Pressed(name); });
        control.widget = control.button;
        break;
      case ControlKind::kLabel:
      case ControlKind::kText:
        control.text = new TextBox(c);
        control.widget = control.text;
        break;
      case ControlKind::kCheckBox:
        control.check_box = new CheckBox(
            c, [this, name = c.name](bool checked) { events_.Toggled(name, checked); });
        control.widget = control.check_box;
        break;
      case ControlKind::kProgressBar:
        control.bar = new ProgressBar(c);
        control.widget = control.bar;
        break;
    }
    // A repeated control name replaces the earlier map entry, while both widgets stay in the
    // window.
    controls_[c.name] = control;
  }
  window_->end();
  // Centred on the screen, e.g. a 320 by 150 client area on a 1024 by 768 screen goes to (352,
  // 309).
  window_->position((Fl::w() - client.width) / 2, (Fl::h() - client.height) / 2);
}

void FltkView::SetText(const std::string& control, const std::string& text) {
  Control* c = Find(control);
  if (!c) return;
  // Checked against the widget's current rectangle, so a new text that does not fit is reported
  // just like one given at open.
  backend_.CheckFit(form_, control, c->kind,
                    {c->widget->x(), c->widget->y(), c->widget->w(), c->widget->h()}, text);
  // Only buttons, labels and texts take new text; for check boxes and bars, only the fit check
  // runs.
  if (c->button) c->button->SetText(text);
  if (c->text) c->text->SetText(text);
}

void FltkView::Show(bool modal) {
  if (modal) window_->set_modal();
  window_->show();
}

void FltkView::Close() {
  // Closing a view a second time does nothing.
  if (!window_) return;
  // A modeless form (the progress) is pictured as it ends, with its bar.
  if (!shot_taken) backend_.TakeShot(*this, form_.name);
  // Taken off the open list before the window goes.
  backend_.Forget(this);
  window_->hide();
  // delete_widget defers the deletion until FLTK next handles events, which the Fl::check below
  // lets happen.
  Fl::delete_widget(window_);
  window_ = nullptr;
  Fl::check();
}

void FltkView::Shot(const std::string& name) { backend_.TakeShot(*this, name); }

void FltkFormsBackend::TakeShot(Fl_Window& window, const std::string& caption, bool close_box,
                                const std::string& name) {
  // With no folder there are no pictures, and the numbering does not advance.
  if (screenshots_.empty()) return;
  char number[16];
  // E.g. the third picture, named sample, becomes 03-sample.png in the folder.
  std::snprintf(number, sizeof number, "%02d-", ++shots_);
  const std::string path =
      (std::filesystem::path(screenshots_) / (number + name + ".png")).string();
  const Status written = WriteRgbPng(path, fltk::FramedPicture(window, caption, close_box));
  // A failed write is reported and otherwise ignored.
  if (!written.ok()) std::fprintf(stderr, "pelquin: %s\n", written.message().c_str());
}

// The message box: the stop sign (when asked for), the text wrapped to at
// most kTextWidth pixels, and the buttons centred below.
class MessageWindow {
 public:
  static constexpr int kMargin = 11;
  static constexpr int kIcon = 32;
  static constexpr int kTextWidth = 330;
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 23;
  static constexpr int kButtonGap = 6;

  explicit MessageWindow(const MessageBoxDescription& message) {
    // RetryCancel gives two buttons; every other button setting gives only OK.
    const bool question = message.buttons == MessageButtons::kRetryCancel;
    if (question) {
      buttons_ = {{message.retry_label, MessageAnswer::kRetry},
                  {message.cancel_label, MessageAnswer::kCancel}};
    } else {
      buttons_ = {{message.ok_label, MessageAnswer::kOk}};
    }
    // Closing the box by its close box counts as Cancel for the question and as OK otherwise.
    closed_answer_ = question ? MessageAnswer::kCancel : MessageAnswer::kOk;

    const bool icon = message.icon == MessageIcon::kStop;
    const int text_x = icon ? kMargin + kIcon + kMargin : kMargin;
    // Wrapped with the same width measure that TextBox uses, then measured line by line for the
    // widest.
    const std::vector<std::string> lines =
        WrapText(message.text, kTextWidth,
                 [](std::string_view t) { return fltk::TextWidth(std::string(t)); });
    int text_width = 0;
    for (const std::string& line : lines) text_width = std::max(text_width, fltk::TextWidth(line));
    fltk::SelectFont();
    // One pixel between lines, as TextBox draws them.
    const int line_height = fltk::LineHeight() + 1;
    const int text_height = static_cast<int>(lines.size()) * line_height;
    // The content row is the taller of icon and text, e.g. with a line height of 13, two lines
    // take 2 * 14 = 28, so the icon's 32 sets the row.
    const int content = std::max(icon ? kIcon : 0, text_height);
    // Two buttons take 2 * 75 + 6 = 156 pixels.
    const int buttons_width = static_cast<int>(buttons_.size()) * kButtonWidth +
                              (static_cast<int>(buttons_.size()) - 1) * kButtonGap;
    fltk::SelectFont(true);
    // The caption is measured in bold, with 40 pixels added for room.
    const int caption_width = static_cast<int>(fl_width(message.title.c_str())) + 40;
    // The widest of the text row, the buttons, the caption, and a floor of 120.
    const int width = std::max(
        {text_x + text_width + 2 + kMargin, buttons_width + 2 * kMargin, caption_width, 120});
    // 14 pixels between the content and the buttons.
    const int buttons_y = kMargin + content + 14;
    const int height = buttons_y + kButtonHeight + kMargin;

    window_ = std::make_unique<FormWindow>(width, height, message.title,
                                           [this] { Answer(closed_answer_); });
    window_->begin();
    if (icon) new StopSign(kMargin, kMargin);
    ControlDescription text;
    text.kind = ControlKind::kText;
    text.text = message.text;
    // Two pixels wider than the longest line: wrapping takes a line while it
    // stays below the width, so the lines stay as measured.
    text.rect = {text_x, kMargin + (content - text_height) / 2, text_width + 2, text_height};
    new TextBox(text);
    // The buttons are centred, e.g. two buttons in a 300-wide box start at (300 - 156) / 2 = 72.
    int x = (width - buttons_width) / 2;
    for (const auto& [label, answer] : buttons_) {
      ControlDescription button;
      button.text = label;
      button.rect = {x, buttons_y, kButtonWidth, kButtonHeight};
      // widgets_ keeps the same order as buttons_, which Choose relies on to find a button's
      // widget by index.
      widgets_.push_back(new PushButton(button, [this, a = answer] { Answer(a); }));
      x += kButtonWidth + kButtonGap;
    }
    window_->end();
    window_->position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  }

  Fl_Window& window() { return *window_; }
  bool answered() const { return answer_.has_value(); }
  MessageAnswer answer() const { return *answer_; }
  // Clicks the button of `answer`.
  void Choose(MessageAnswer answer) {
    // Every button with the matching answer is clicked through FLTK's dispatch, so the answer
    // arrives by way of the button's callback.
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i].second != answer) continue;
      Fl_Widget* w = widgets_[i];
      Click(*window_, w->x() + w->w() / 2, w->y() + w->h() / 2);
    }
  }

 private:
  // The stop sign: a red disc with a white cross.
  class StopSign : public Fl_Widget {
   public:
    // Sized to kIcon, which the fixed 32-pixel drawing below fills.
    StopSign(int x, int y) : Fl_Widget(x, y, kIcon, kIcon) {}
    void draw() override {
      fl_color(fltk::Colours::Face());
      fl_rectf(x(), y(), w(), h());
      fl_color(fl_rgb_color(128, 0, 0));
      fl_pie(x(), y(), 32, 32, 0, 360);
      fl_color(fl_rgb_color(255, 0, 0));
      fl_pie(x() + 1, y() + 1, 30, 30, 0, 360);
      fl_color(fl_rgb_color(255, 255, 255));
      fl_line_style(FL_SOLID, 4);
      fl_line(x() + 10, y() + 10, x() + 21, y() + 21);
      fl_line(x() + 21, y() + 10, x() + 10, y() + 21);
      fl_line_style(0);
    }
  };

  void Answer(MessageAnswer answer) {
    // Only the first answer is kept; each answer hides the window.
    if (!answer_) answer_ = answer;
    window_->hide();
  }

  std::vector<std::pair<std::string, MessageAnswer>> buttons_;
  std::vector<Fl_Widget*> widgets_;
  MessageAnswer closed_answer_;
  std::optional<MessageAnswer> answer_;
  std::unique_ptr<FormWindow> window_;
};

MessageAnswer FltkFormsBackend::ShowMessage(const MessageBoxDescription& message) {
  MessageWindow box(message);
  box.window().set_modal();
  box.window().show();
  Settle();
  TakeShot(box.window(), message.title, true, "message");
  // A scripted answer is a click on its button; if that click gives no answer, the loop below
  // waits for the user.
  if (driver_) {
    box.Choose(driver_->AnswerFor(message));
    Settle();
  }
  while (!box.answered()) Fl::wait();
  // Hidden again in case the box closed without an answer hiding it.
  box.window().hide();
  Settle();
  return box.answer();
}

}  // namespace

// Creates the picture folder, opens the display and sets the fonts, then builds the backend, with
// a driver only when scripted; each failure returns a status.
Result<std::unique_ptr<FormsBackend>> FltkBackend(const std::string& display, UiScript script,
                                                  bool scripted,
                                                  std::shared_ptr<Transcript> transcript,
                                                  const std::string& screenshots) {
  if (!screenshots.empty()) {
    std::error_code error;
    std::filesystem::create_directories(screenshots, error);
    if (error) {
      return Status::FromErrno(error.value(), "cannot make the folder for pictures " + screenshots,
                               screenshots);
    }
  }
  // Opened here, so that a display that cannot be opened is a message and
  // not an exit inside the toolkit.
  if (!fltk::OpenDisplay(display.c_str())) {
    return Status(StatusCode::kUnavailable, "cannot open the display " + display +
                                                " and there is no script (PELQUIN_UI=script:FILE)");
  }
  fltk::SetUpFonts();
  // The same face colour that Colours::Face gives.
  Fl::background(212, 208, 200);
  std::optional<ScriptDriver> driver;
  if (scripted) driver.emplace(std::move(script), transcript);
  return std::unique_ptr<FormsBackend>(
      new FltkFormsBackend(std::move(driver), transcript, screenshots));
}

}  // namespace platform
