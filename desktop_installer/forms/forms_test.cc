// The forms' behaviour, answered by scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interface_texts.h"
#include "pelquin/progress_form.h"
#include "pelquin/voice_form.h"
#include "pelquin/welcome_form.h"
#include "platform/script_backend.h"

namespace pelquin {
namespace {

// Builds a backend that plays `text` as the user's actions. A parse failure is recorded with its
// status without stopping the test, and each backend gets a new transcript.
std::unique_ptr<platform::FormsBackend> Scripted(const char* text) {
  platform::Result<platform::UiScript> script = platform::UiScript::Parse(text);
  EXPECT_TRUE(script.ok()) << script.status().ToString();
  return platform::ScriptBackend(std::move(script).value(),
                                 std::make_shared<platform::Transcript>());
}

// RunForm presets the close-box result and CloseRequested only closes the view, so `close` gives
// kClosed.
TEST(WelcomeForm, NextCancelAndTheCloseBoxGiveTheirResults) {
  testing::AssetLanguage english;
  struct Case {
    const char* script;
    CPPCInstallForm::Result result;
  } cases[] = {
      {"press NEXT\n", CPPCInstallForm::kNext},
      {"press CANCEL\n", CPPCInstallForm::kCancel},
      {"close\n", CPPCInstallForm::kClosed},
      {"", CPPCInstallForm::kCancel},  // a script that has run out cancels
  };
  for (const Case& c : cases) {
    auto backend = Scripted(c.script);
    EXPECT_EQ(CPPCInstallForm(*english).Run(*backend), c.result) << c.script;
  }
}

// The form starts with voice 1 chosen, and each toggle appends or removes. In the second case {1}
// becomes {1, 3} with VOICE_deu, {1, 3, 14} with VOICE_ces, then {3, 14} once VOICE_fra is
// removed.
TEST(VoiceForm, OpensWithFrenchAndReturnsTheVoicesInTheOrderTheyWereTicked) {
  testing::AssetLanguage english;
  struct Case {
    const char* script;
    CVocalLanguageForm::Result result;
    std::vector<int32_t> chosen;
  } cases[] = {
      {"press NEXT\n", CVocalLanguageForm::kNext, {1}},
      {"toggle VOICE_deu\ntoggle VOICE_ces\ntoggle VOICE_fra\npress NEXT\n",
       CVocalLanguageForm::kNext,
       {3, 14}},
      // With nothing ticked Next does nothing, so the run goes on to Cancel.
      {"toggle VOICE_fra\npress NEXT\npress CANCEL\n", CVocalLanguageForm::kCancel, {}},
      {"toggle VOICE_fra\npress NEXT\ntoggle VOICE_eus\npress NEXT\n",
       CVocalLanguageForm::kNext,
       {15}},
      // Closing is Cancel, not Next.
      {"toggle VOICE_deu\nclose\n", CVocalLanguageForm::kCancel, {1, 3}},
      {"", CVocalLanguageForm::kCancel, {1}},
  };
  // In the fourth case the first Next is ignored because the list is empty, and ticking VOICE_eus
  // lets the second Next end the run with {15}.
  for (const Case& c : cases) {
    auto backend = Scripted(c.script);
    // This starts empty, as the form's constructor requires, and the form writes the picks
    // straight into it.
    std::vector<int32_t> chosen;
    EXPECT_EQ(CVocalLanguageForm(*english, chosen).Run(*backend), c.result) << c.script;
    EXPECT_EQ(chosen, c.chosen) << c.script;
  }
}

// Counts what the progress form draws and handles.
class CountingBackend final : public platform::FormsBackend, public platform::FormView {
 public:
  // Keeps the events so Pump can press Cancel, and returns a Handle whose destruction marks the
  // backend closed.
  std::unique_ptr<platform::FormView> Open(const platform::FormDescription& form,
                                           platform::FormEvents& events) override {
    caption = form.caption;
    events_ = &events;
    open = true;
    return std::unique_ptr<platform::FormView>(new Handle(*this));
  }
  void RunModal(platform::FormView&) override {}
  // At pump number press_cancel_at_pump this reports a Cancel press into the form. It returns
  // false while `quit` is set, which the form takes as a request to quit.
  bool Pump() override {
    ++pumps;
    if (press_cancel_at_pump == pumps) events_->Pressed("CANCEL");
    return !quit;
  }
  platform::MessageAnswer ShowMessage(const platform::MessageBoxDescription&) override {
    return platform::MessageAnswer::kOk;
  }

  void SetText(const std::string&, const std::string&) override {}
  void SetEnabled(const std::string&, bool) override {}
  void SetChecked(const std::string&, bool) override {}
  // Records x + width, the first column past the fill, which the tests compare.
  void SetFill(const std::string&, const platform::FormRect& fill, int percent) override {
    fills.push_back(fill.x + fill.width);
    last_percent = percent;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }

  std::string caption;
  std::vector<int> fills;  // fill ends, in paint order
  int last_percent = -1;
  int pumps = 0;
  int press_cancel_at_pump = -1;
  bool quit = false;
  bool open = false;

 private:
  // The view the form owns; forwards to the backend's counters.
  class Handle final : public platform::FormView {
   public:
    explicit Handle(CountingBackend& b) : b_(b) {}
    ~Handle() override { b_.Close(); }
    void SetText(const std::string& c, const std::string& t) override { b_.SetText(c, t); }
    void SetEnabled(const std::string& c, bool e) override { b_.SetEnabled(c, e); }
    void SetChecked(const std::string& c, bool e) override { b_.SetChecked(c, e); }
    void SetFill(const std::string& c, const platform::FormRect& f, int p) override {
      b_.SetFill(c, f, p);
    }
    void Close() override { b_.Close(); }
    bool IsOpen() const override { return b_.IsOpen(); }

   private:
    CountingBackend& b_;
  };
  platform::FormEvents* events_ = nullptr;
};

// The 300 positions span 300 pixels, so position p ends at 14 + p. Advancing, the edge reaches 19
// at position 5, 5 pixels from 14, and paints; positions 6 to 9 stay within 4 pixels while the
// clock stands still.
TEST(ProgressForm, RepaintsOnlyWhenTheBarMovedFivePixelsOrTimePassed) {
  testing::AssetLanguage english;
  CountingBackend backend;
  uint64_t now = 0;
  fw::CRef<CProgressRange> range(
      new CProgressRange(0, 299));  // one byte a pixel on the 300-pixel fill
  CRAPIProgressForm form(*english, backend, range, [&] { return now; });
  form.Show();
  EXPECT_EQ(backend.caption, "Copying to the device");
  EXPECT_EQ(backend.fills, (std::vector<int>{14}));
  for (int i = 0; i < 9; ++i) range->Advance(1);  // 9 pixels: one repaint, at 5
  EXPECT_EQ(backend.fills, (std::vector<int>{14, 19}));
  EXPECT_EQ(backend.pumps, 2);  // once when shown, once after the repaint
  now += 100;                   // time alone makes the next change paint
  range->Advance(1);
  EXPECT_EQ(backend.fills, (std::vector<int>{14, 19, 24}));
  // 297 ends at 14 + 297 = 311, and its percentage is 298 * 100 / 300 = 99.
  range->SetPosition(297);
  EXPECT_EQ(backend.fills.back(), 311);
  EXPECT_EQ(backend.last_percent, 99);
  range->SetPosition(299);  // 2 pixels at once, yet the finished bar is painted
  EXPECT_EQ(backend.fills.back(), 313);
  EXPECT_EQ(backend.last_percent, 100);
  form.Close();
  range->SetPosition(0);  // no longer observed
  EXPECT_EQ(backend.fills.back(), 313);
  EXPECT_FALSE(backend.open);
  EXPECT_FALSE(form.Cancelled());
}

// With minimum = maximum both counts are 1, so the fill takes all 300 pixels and ends at 313.
TEST(ProgressForm, AnEmptyRangeShowsAFullBar) {
  testing::AssetLanguage english;
  CountingBackend backend;
  fw::CRef<CProgressRange> range(new CProgressRange(0, 0));
  CRAPIProgressForm form(*english, backend, range);
  form.Show();
  EXPECT_EQ(backend.fills, (std::vector<int>{313}));
}

// Show pumps once. Advance(10) moves the edge from 14 to 24 and paints, and pump 2 presses Cancel,
// which sets both the form's flag and the range's.
TEST(ProgressForm, CancelAndAQuitWhilePumpingSetTheRangesCancelFlag) {
  testing::AssetLanguage english;
  {
    CountingBackend backend;
    backend.press_cancel_at_pump = 2;
    fw::CRef<CProgressRange> range(new CProgressRange(0, 299));
    range->SetCancel(true);
    CRAPIProgressForm form(*english, backend, range);
    EXPECT_FALSE(range->CancelRequested());  // cleared when the form is made
    form.Show();
    range->Advance(10);
    EXPECT_TRUE(range->CancelRequested());
    EXPECT_TRUE(form.Cancelled());
  }
  {
    CountingBackend backend;
    // Show's first pump already returns false, so the range is cancelled before any advance.
    backend.quit = true;
    fw::CRef<CProgressRange> range(new CProgressRange(0, 299));
    CRAPIProgressForm form(*english, backend, range);
    form.Show();
    range->Advance(10);
    EXPECT_TRUE(range->CancelRequested());
    EXPECT_FALSE(form.Cancelled());  // a quit is no press of Cancel
  }
}

// Each step of 10 positions moves the fill 3 pixels, so unless 100 ms pass, the backend is pumped
// only after every second step. The bounds leave room for where the cancel lands.
TEST(ProgressForm, AScriptCancelsAtItsPercentage) {
  testing::AssetLanguage english;
  auto backend = Scripted("cancel 50\n");
  fw::CRef<CProgressRange> range(new CProgressRange(0, 999));
  CRAPIProgressForm form(*english, *backend, range);
  form.Show();
  int64_t stopped_at = -1;
  for (int64_t position = 0; position < 1000; position += 10) {
    range->SetPosition(position);
    if (range->CancelRequested()) {
      stopped_at = position;
      break;
    }
  }
  EXPECT_TRUE(form.Cancelled());
  EXPECT_GE(stopped_at, 490);
  EXPECT_LE(stopped_at, 520);
}

}  // namespace
}  // namespace pelquin
