/*
 * Tests the script-driven forms backend wrapped in the recording backend. Each test parses a small
 * script, opens a form or message box, and checks two things: what the owner was told, and the
 * tab-separated lines in the transcript file. The fixture writes the transcript to a temp file
 * named after the process id and removes it on teardown. Backend reopens that path for writing, so
 * each Backend call starts the record empty and Recorded reads back only what came after it.
 */
#include "platform/script_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "forms_test_support.h"

namespace platform {
namespace {

// The tab in the caption checks escaping: it comes back as "Sample\\tform" in the form line. All
// three controls are recorded as enabled and unchecked. CANCEL is the cancel control, so a run
// that finds the script exhausted presses it.
FormDescription SampleForm() {
  FormDescription form;
  form.name = "sample";
  form.caption = "Sample\tform";
  form.width = 320;
  form.height = 150;
  form.cancel_control = "CANCEL";
  form.controls = {
      {ControlKind::kCheckBox, "BOX", "Box", {50, 8, 75, 25}, true, false},
      {ControlKind::kButton, "NEXT", "Next", {50, 90, 75, 25}, true, false},
      {ControlKind::kButton, "CANCEL", "Cancel", {180, 90, 75, 25}, true, false},
  };
  return form;
}

using Owner = testing::RecordingOwner;

class ScriptBackendTest : public ::testing::Test {
 protected:
  ScriptBackendTest()
      : path_(std::filesystem::temp_directory_path() /
              ("forms-" + std::to_string(getpid()) + ".log")) {}
  ~ScriptBackendTest() override { std::filesystem::remove(path_); }

  // The script backend and the recording wrapper share one transcript. Script notes and recorded
  // events therefore land in one file in the order they happen, which is what the find checks
  // below rely on.
  std::unique_ptr<FormsBackend> Backend(const char* script_text) {
    Result<UiScript> script = UiScript::Parse(script_text, "test-script");
    EXPECT_TRUE(script.ok()) << script.status().ToString();
    Result<std::shared_ptr<Transcript>> transcript = Transcript::Open(path_.string());
    EXPECT_TRUE(transcript.ok());
    return RecordedBackend(ScriptBackend(std::move(script).value(), *transcript), *transcript);
  }
  // Runs SampleForm modally; what the owner saw.
  std::string RunSample(FormsBackend& backend, bool next_disabled = false) {
    // The view exists only after Open returns, so it is handed to the owner afterwards. Disabling
    // NEXT goes through the recording view, so the "enable" line is written before the run starts.
    Owner owner;
    std::unique_ptr<FormView> view = backend.Open(SampleForm(), owner);
    owner.view = view.get();
    if (next_disabled) view->SetEnabled("NEXT", false);
    backend.RunModal(*view);
    EXPECT_FALSE(view->IsOpen());
    return owner.seen;
  }
  std::string Recorded() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path path_;
};

// Open writes the form line and one control line per control, in the form's order. The press
// follows, then "closed" from the view's Close. No fill was set, so the closed line carries no
// percentage.
TEST_F(ScriptBackendTest, PressingAButtonReachesTheOwnerAndTheTranscript) {
  auto backend = Backend("press NEXT\n");
  EXPECT_EQ(RunSample(*backend), "press NEXT;");
  EXPECT_EQ(Recorded(),
            "form\tsample\tSample\\tform\n"
            "control\tsample\tBOX\tcheckbox\t50,8,75,25\tenabled\tBox\n"
            "control\tsample\tNEXT\tbutton\t50,90,75,25\tenabled\tNext\n"
            "control\tsample\tCANCEL\tbutton\t180,90,75,25\tenabled\tCancel\n"
            "press\tsample\tNEXT\n"
            "closed\tsample\n");
}

TEST_F(ScriptBackendTest, ADisabledButtonDoesNothingAndTheRunGoesOn) {
  auto backend = Backend("press NEXT\npress CANCEL\n");
  EXPECT_EQ(RunSample(*backend, true), "press CANCEL;");
  EXPECT_NE(Recorded().find("enable\tsample\tNEXT\t0\n"
                            "script\tline 1: NEXT is disabled on the form sample; nothing happens\n"
                            "press\tsample\tCANCEL\n"),
            std::string::npos)
      << Recorded();
}

// Each toggle flips the box, giving on, off, on, and the transcript records 1 then 0 for the first
// two.
TEST_F(ScriptBackendTest, CheckBoxesToggleOnEachPressAndRelease) {
  auto backend = Backend("toggle BOX\ntoggle BOX\ntoggle BOX\npress NEXT\n");
  EXPECT_EQ(RunSample(*backend), "toggle BOX on;toggle BOX off;toggle BOX on;press NEXT;");
  EXPECT_NE(Recorded().find("toggle\tsample\tBOX\t1\ntoggle\tsample\tBOX\t0\n"), std::string::npos);
}

// After the toggle the script is exhausted, so RunScripted presses the enabled cancel control.
TEST_F(ScriptBackendTest, AFormIsCancelledWhenTheScriptHasRunOut) {
  auto backend = Backend("toggle BOX\n");
  EXPECT_EQ(RunSample(*backend), "toggle BOX on;press CANCEL;");
}

// Each first line cannot apply to this form. Answer and cancel are refused by NextForForm, and an
// unknown button or check box comes back as kNotFound. Either way Abandon drops the rest, so
// "press NEXT" never runs and the run-out path presses CANCEL.
TEST_F(ScriptBackendTest, ALineThatDoesNotFitDropsTheRestAndCancels) {
  struct Case {
    const char* script;
    const char* note;
  } cases[] = {
      {"answer ok\npress NEXT\n", "line 1: \"answer\" while the form sample waits"},
      {"press OK\npress NEXT\n", "line 1: the form sample has no button OK"},
      {"toggle NEXT\npress NEXT\n", "line 1: the form sample has no check box NEXT"},
      {"cancel 10\npress NEXT\n", "line 1: \"cancel\" while the form sample waits"},
  };
  for (const Case& c : cases) {
    // A fresh Backend per case truncates the transcript, so each find sees only that case's lines.
    auto backend = Backend(c.script);
    EXPECT_EQ(RunSample(*backend), "press CANCEL;") << c.script;
    EXPECT_NE(Recorded().find(std::string("script\t") + c.note), std::string::npos) << Recorded();
  }
}

// The owner refuses the close request, so the form stays open and the script goes on to press
// NEXT.
TEST_F(ScriptBackendTest, TheCloseBoxAsksTheOwnerWhoMayKeepTheFormOpen) {
  auto backend = Backend("close\npress NEXT\n");
  Owner owner;
  owner.close_on_request = false;
  std::unique_ptr<FormView> view = backend->Open(SampleForm(), owner);
  owner.view = view.get();
  backend->RunModal(*view);
  EXPECT_EQ(owner.seen, "close;press NEXT;");
}

// With no cancel control and an owner that refuses to close, the run-out path has nothing to
// press. It requests a close, which the owner sees as "close;" and refuses, then force-closes the
// form and writes the run-out note.
TEST_F(ScriptBackendTest, AFormThatNothingClosesIsClosedWhenTheScriptHasRunOut) {
  auto backend = Backend("");
  Owner owner;
  owner.close_on_request = false;
  FormDescription form = SampleForm();
  form.cancel_control.clear();
  std::unique_ptr<FormView> view = backend->Open(form, owner);
  backend->RunModal(*view);  // returns
  EXPECT_FALSE(view->IsOpen());
  EXPECT_EQ(owner.seen, "close;");
  EXPECT_NE(Recorded().find("script\tafter the last line: nothing closes the form sample"),
            std::string::npos);
}

// Three answers are consumed in order. The fourth and fifth boxes find the script empty and fall
// back: Cancel for a retry-cancel question, OK otherwise. Each message line is written after the
// answer is known, with the text's newline escaped.
TEST_F(ScriptBackendTest, MessageBoxesTakeTheScriptsAnswerElseOkOrCancel) {
  const MessageBoxDescription ok{"Title", "Text\nmore", MessageIcon::kStop, MessageButtons::kOk};
  const MessageBoxDescription question{"Q", "Again?", MessageIcon::kNone,
                                       MessageButtons::kRetryCancel};
  auto backend = Backend("answer retry\nanswer cancel\nanswer ok\n");
  EXPECT_EQ(backend->ShowMessage(question), MessageAnswer::kRetry);
  EXPECT_EQ(backend->ShowMessage(question), MessageAnswer::kCancel);
  EXPECT_EQ(backend->ShowMessage(ok), MessageAnswer::kOk);
  EXPECT_EQ(backend->ShowMessage(question), MessageAnswer::kCancel);  // run out
  EXPECT_EQ(backend->ShowMessage(ok), MessageAnswer::kOk);
  EXPECT_EQ(Recorded(),
            "message\tnone\tretry-cancel\tQ\tAgain?\tretry\n"
            "message\tnone\tretry-cancel\tQ\tAgain?\tcancel\n"
            "message\tstop\tok\tTitle\tText\\nmore\tok\n"
            "message\tnone\tretry-cancel\tQ\tAgain?\tcancel\n"
            "message\tstop\tok\tTitle\tText\\nmore\tok\n");

  // "retry" is not a button of an OK box, so AnswerFor abandons and falls back to OK. The second
  // line is dropped with the rest, so the question then gets Cancel, not Retry.
  auto mismatched = Backend("answer retry\nanswer retry\n");
  EXPECT_EQ(mismatched->ShowMessage(ok), MessageAnswer::kOk);
  EXPECT_EQ(mismatched->ShowMessage(question), MessageAnswer::kCancel);  // dropped
  EXPECT_NE(Recorded().find("script\tline 1: the message \"Title\" has no button retry"),
            std::string::npos);
}

// With "cancel 50", Pump after fills of 0, 20 and 49 presses nothing, since each is below 50. At
// 60 the cancel is due and CANCEL is pressed. The closed line shows 60% because the recording view
// kept the last fill.
TEST_F(ScriptBackendTest, TheProgressFormIsCancelledOnceItsBarReachesThePercentage) {
  auto backend = Backend("cancel 50\n");
  FormDescription form;
  form.name = "progress";
  form.close_box = false;
  form.cancel_control = "CANCEL";
  form.controls = {{ControlKind::kProgressBar, "BAR", "", {10, 10, 300, 21}},
                   {ControlKind::kButton, "CANCEL", "Cancel", {120, 50, 75, 25}}};
  Owner owner;
  std::unique_ptr<FormView> view = backend->Open(form, owner);
  owner.view = view.get();
  for (int percent : {0, 20, 49}) {
    view->SetFill("BAR", FormRect{13, 13, percent, 14}, percent);
    EXPECT_TRUE(backend->Pump());
  }
  EXPECT_EQ(owner.seen, "");
  view->SetFill("BAR", FormRect{13, 13, 60, 14}, 60);
  EXPECT_TRUE(backend->Pump());
  EXPECT_EQ(owner.seen, "press CANCEL;");
  EXPECT_FALSE(view->IsOpen());  // the owner closed it
  EXPECT_NE(Recorded().find("press\tprogress\tCANCEL\nclosed\tprogress\t60%\n"), std::string::npos)
      << Recorded();
}

// With no cancel control, the due cancel abandons the script: nothing is pressed and the form
// stays open.
TEST_F(ScriptBackendTest, ACancelDueOnAFormWithoutACancelButtonDropsTheRest) {
  auto backend = Backend("cancel 50\n");
  FormDescription form;
  form.name = "progress";
  form.close_box = false;
  form.controls = {{ControlKind::kProgressBar, "BAR", "", {10, 10, 300, 21}}};
  Owner owner;
  std::unique_ptr<FormView> view = backend->Open(form, owner);
  view->SetFill("BAR", FormRect{13, 13, 60, 14}, 60);
  EXPECT_TRUE(backend->Pump());
  EXPECT_EQ(owner.seen, "");
  EXPECT_TRUE(view->IsOpen());
  EXPECT_NE(Recorded().find("script\tline 1: the form progress has no cancel button; the rest of "
                            "the script is dropped\n"),
            std::string::npos)
      << Recorded();
}

// Without a close box, "close" becomes a kUnavailable note and the run goes on to press NEXT.
TEST_F(ScriptBackendTest, CloseOnAFormWithoutACloseBoxIsNotedAndTheRunGoesOn) {
  auto backend = Backend("close\npress NEXT\n");
  Owner owner;
  FormDescription form = SampleForm();
  form.close_box = false;
  std::unique_ptr<FormView> view = backend->Open(form, owner);
  owner.view = view.get();
  backend->RunModal(*view);
  EXPECT_EQ(owner.seen, "press NEXT;");
  EXPECT_NE(Recorded().find("script\tline 1: the form sample has no close box; nothing happens\n"),
            std::string::npos)
      << Recorded();
}

}  // namespace
}  // namespace platform
