// The FLTK backend on a display (CTest runs it under xvfb-run): real
// pointer events on the real widgets.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fltk_controls.h"
#undef Status

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms_test_support.h"
#include "platform/forms_setup.h"

namespace platform {
namespace {

using Owner = testing::RecordingOwner;

// Each test gets a folder named by the process id for its script and log, removed afterwards.
class FltkBackendTest : public ::testing::Test {
 protected:
  FltkBackendTest()
      : dir_(std::filesystem::temp_directory_path() / ("fltk-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~FltkBackendTest() override { std::filesystem::remove_all(dir_); }

  // Writes the script, opens a backend through OpenFormsBackend with the fltk: prefix and a log
  // file, and returns null, after a failed expectation, when it cannot open.
  std::unique_ptr<FormsBackend> Open(const char* script) {
    std::ofstream(dir_ / "script") << script;
    FormsEnvironment environment;
    environment.ui = "fltk:" + (dir_ / "script").string();
    environment.log = (dir_ / "log").string();
    // An unset DISPLAY becomes an empty name.
    environment.display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    auto backend = OpenFormsBackend(environment);
    EXPECT_TRUE(backend.ok()) << backend.status().ToString();
    return backend.ok() ? std::move(backend).value() : nullptr;
  }
  std::string Log() {
    std::ifstream in(dir_ / "log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

FormDescription SampleForm(const std::string& next_text = "Next") {
  FormDescription form;
  form.name = "sample";
  form.caption = "Sample";
  form.width = 320;
  form.height = 150;
  form.cancel_control = "CANCEL";
  form.controls = {
      {ControlKind::kCheckBox, "BOX", "Box", {50, 8, 75, 25}, true, false},
      {ControlKind::kButton, "NEXT", next_text, {50, 90, 75, 25}, true, false},
      {ControlKind::kButton, "CANCEL", "Cancel", {180, 90, 75, 25}, true, false},
  };
  return form;
}

TEST_F(FltkBackendTest, ScriptsClickTheRealWidgetsAndADisabledOneIgnoresTheClick) {
  auto backend = Open("toggle BOX\npress NEXT\ntoggle BOX\npress CANCEL\n");
  ASSERT_TRUE(backend);
  Owner owner;
  std::unique_ptr<FormView> view = backend->Open(SampleForm(), owner);
  owner.view = view.get();
  view->SetEnabled("NEXT", false);
  backend->RunModal(*view);
  EXPECT_EQ(owner.seen, "toggle BOX on;toggle BOX off;press CANCEL;");
  EXPECT_NE(Log().find("script\tline 2: NEXT is disabled on the form sample; nothing happens"),
            std::string::npos)
      << Log();
}

// The long text on a 75-wide button makes CheckFit write a cut line at open, before the script
// runs.
TEST_F(FltkBackendTest, ATextThatDoesNotFitIsReported) {
  auto backend = Open("press CANCEL\n");
  ASSERT_TRUE(backend);
  Owner owner;
  std::unique_ptr<FormView> view =
      backend->Open(SampleForm("A caption far too long for a button"), owner);
  owner.view = view.get();
  backend->RunModal(*view);
  EXPECT_NE(Log().find("cut\tsample\tNEXT\tA caption far too long for a button"), std::string::npos)
      << Log();
}

TEST_F(FltkBackendTest, ACheckBoxToggledWhenReleasedOutsideAfterAPressInside) {
  // An empty script still opens the display and fonts, which the bare FLTK window below needs.
  ASSERT_TRUE(Open(""));  // opens the display
  Fl_Window window(200, 100);
  bool toggled = false, checked = false;
  ControlDescription c{ControlKind::kCheckBox, "BOX", "Box", {10, 10, 75, 25}};
  auto* box = new fltk::CheckBox(c, [&](bool now) {
    toggled = true;
    checked = now;
  });
  window.end();
  window.show();
  Fl::check();
  auto send = [&](int event, int x, int y) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window.x() + x;
    Fl::e_y_root = window.y() + y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
    Fl::handle(event, &window);
  };
  // A push inside the box, then a drag and release outside at (150, 80): the model toggles only on
  // release, so there is no callback before it, and the box turns on.
  send(FL_PUSH, 20, 20);
  send(FL_DRAG, 150, 80);
  EXPECT_FALSE(toggled);
  send(FL_RELEASE, 150, 80);
  EXPECT_TRUE(toggled);
  EXPECT_TRUE(checked);
  (void)box;
  window.hide();
}

TEST_F(FltkBackendTest, ThePointerDragsAFormByItsTopRowsWhereNoControlIs) {
  ASSERT_TRUE(Open(""));
  fltk::FormWindow window(200, 100, "drag", [] {});
  window.end();
  window.position(100, 100);
  window.show();
  Fl::check();
  auto send = [&](int event, int x_root, int y_root) {
    Fl::e_x_root = x_root;
    Fl::e_y_root = y_root;
    Fl::e_x = x_root - window.x();
    Fl::e_y = y_root - window.y();
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
    Fl::handle(event, &window);
  };
  // A push at root (150, 110) on a window at (100, 100) falls on client row 10, inside the 18 drag
  // rows, so the offset is (50, 10), and the drag to (180, 130) moves the window to (130, 120).
  send(FL_PUSH, 150, 110);  // row 10 of the client area
  send(FL_DRAG, 180, 130);
  send(FL_RELEASE, 180, 130);
  EXPECT_EQ(window.x(), 130);
  EXPECT_EQ(window.y(), 120);
  // Root y 150 falls on client row 30, past the drag rows, so the push is not taken and the window
  // stays put.
  send(FL_PUSH, 150, 150);  // row 30: no drag
  send(FL_DRAG, 200, 200);
  send(FL_RELEASE, 200, 200);
  EXPECT_EQ(window.x(), 130);
  EXPECT_EQ(window.y(), 120);
  window.hide();
}

}  // namespace
}  // namespace platform
