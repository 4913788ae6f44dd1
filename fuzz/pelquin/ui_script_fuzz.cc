// Form scripts (PELQUIN_UI=script:FILE): any bytes parse into commands or
// fail with a line number; the commands drive the script backend through a
// form and message boxes without hanging.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/script_backend.h"

namespace {

// Receives the form's events; the view pointer is set only after Open returns, so events raised
// while opening do nothing. Pressing any control but OTHER closes the form, and a close request
// closes it only every second time (the first request sets closes to 1 and is ignored, the second
// makes it 2 and closes).
class Owner final : public platform::FormEvents {
 public:
  void Pressed(const std::string& control) override {
    if (control != "OTHER" && view) view->Close();
  }
  void Toggled(const std::string&, bool) override {}
  void CloseRequested() override {
    if (view && ++closes % 2 == 0) view->Close();
  }
  platform::FormView* view = nullptr;
  int closes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::Result<platform::UiScript> script = platform::UiScript::Parse(bytes, "fuzz");
  if (!script.ok()) {
    // A script that fails to parse must say which line failed: its message has to start with "line
    // ".
    if (script.status().message().rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  auto backend =
      platform::ScriptBackend(std::move(script).value(), std::make_shared<platform::Transcript>());
  platform::FormDescription form;
  form.name = "form";
  form.cancel_control = "CANCEL";
  form.controls = {{platform::ControlKind::kCheckBox, "BOX", "", {0, 0, 10, 10}},
                   {platform::ControlKind::kButton, "NEXT", "", {0, 20, 10, 10}},
                   {platform::ControlKind::kButton, "OTHER", "", {0, 40, 10, 10}},
                   {platform::ControlKind::kButton, "CANCEL", "", {0, 60, 10, 10}},
                   {platform::ControlKind::kProgressBar, "BAR", "", {0, 80, 10, 10}}};
  for (int round = 0; round < 3; ++round) {
    Owner owner;
    std::unique_ptr<platform::FormView> view = backend->Open(form, owner);
    owner.view = view.get();
    if (round == 1) {
      // Round 1 fills the bar at 0, 25, 50, 75 and 100 percent (widths 0, 2, 5, 7, 10), pumping
      // after each step and stopping once the script has closed the form.
      for (int percent = 0; percent <= 100 && view->IsOpen(); percent += 25) {
        view->SetFill("BAR", {0, 80, percent / 10, 10}, percent);
        backend->Pump();
      }
    }
    backend->RunModal(*view);
    // Whatever the script does, the form must be closed when RunModal returns.
    if (view->IsOpen()) std::abort();
    backend->ShowMessage(
        {"t", "x", platform::MessageIcon::kStop, platform::MessageButtons::kRetryCancel});
    backend->ShowMessage({"t", "x", platform::MessageIcon::kNone, platform::MessageButtons::kOk});
  }
  return 0;
}
