#include "platform/script_backend.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/check_box_model.h"
#include "script_driver.h"

namespace platform {

namespace {

class ScriptView final : public FormView, public ScriptedForm {
 public:
  // Each view adds itself to the backend's list of open forms and removes itself on Close, so a
  // view must not outlive the backend that holds the list.
  ScriptView(const FormDescription& form, FormEvents& events, std::vector<ScriptView*>& open)
      : form_(form), events_(events), open_list_(open) {
    for (const ControlDescription& c : form_.controls) {
      // A percent of -1 marks a control that has no fill yet; if two controls share a name, the
      // later description wins.
      controls_[c.name] = {c.enabled, CheckBoxModel(c.checked), -1};
    }
    open_list_.push_back(this);
  }
  ~ScriptView() override { Close(); }

  void SetText(const std::string&, const std::string&) override {}
  void SetEnabled(const std::string& control, bool enabled) override {
    if (auto* c = Find(control)) c->enabled = enabled;
  }
  void SetChecked(const std::string& control, bool checked) override {
    if (auto* c = Find(control)) c->check_box.SetChecked(checked);
  }
  void SetFill(const std::string& control, const FormRect&, int percent) override {
    if (auto* c = Find(control)) c->percent = percent;
  }
  void Close() override {
    // Returns early on a second call, so closing twice changes nothing.
    if (!open_) return;
    open_ = false;
    std::erase(open_list_, this);
  }
  bool IsOpen() const override { return open_; }

  const FormDescription& form() const override { return form_; }

  // The highest fill of the form's progress bars, or -1.
  int Percent() const {
    // For example, bars at 40 and 75 give 75; a form whose bars were never filled, or that has no
    // bars, gives -1.
    int percent = -1;
    for (const auto& [name, c] : controls_) percent = std::max(percent, c.percent);
    return percent;
  }

  // What a click on `control` does.
  Status Press(const std::string& control) override {
    const ControlDescription* d = form_.Find(control);
    // The control must be described and must be a push button; anything else fails with NoControl
    // rather than sending an event.
    if (!d || d->kind != ControlKind::kButton) return NoControl(form_, "button", control);
    // Every described control got a state in the constructor, so the lookup cannot fail once the
    // description check has passed.
    if (!Find(control)->enabled) return DisabledControl(form_, control);
    events_.Pressed(control);
    return Status();
  }

  Status Toggle(const std::string& control) override {
    const ControlDescription* d = form_.Find(control);
    if (!d || d->kind != ControlKind::kCheckBox) return NoControl(form_, "check box", control);
    State& c = *Find(control);
    if (!c.enabled) return DisabledControl(form_, control);
    // Plays out a full click inside the box; PointerUp reports a toggle because the press was on
    // the box, so Toggled receives the state after the flip.
    c.check_box.PointerDown();
    c.check_box.PointerMove(true);
    if (c.check_box.PointerUp()) events_.Toggled(control, c.check_box.checked());
    return Status();
  }

  bool Enabled(const std::string& control) override {
    State* c = Find(control);
    // An unknown control reads as disabled.
    return c && c->enabled;
  }
  // Only tells the owner; the form stays open unless the owner closes it.
  void RequestClose() override { events_.CloseRequested(); }
  void ForceClose() override { Close(); }

 private:
  struct State {
    bool enabled;
    CheckBoxModel check_box;
    int percent;
  };
  State* Find(const std::string& control) {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : &it->second;
  }

  FormDescription form_;
  FormEvents& events_;
  std::vector<ScriptView*>& open_list_;
  std::map<std::string, State> controls_;
  bool open_ = true;
};

class ScriptFormsBackend final : public FormsBackend {
 public:
  ScriptFormsBackend(UiScript script, std::shared_ptr<Transcript> transcript)
      : driver_(std::move(script), std::move(transcript)) {}

  std::unique_ptr<FormView> Open(const FormDescription& form, FormEvents& events) override {
    return std::make_unique<ScriptView>(form, events, open_);
  }

  void RunModal(FormView& view) override {
    RunScripted(driver_, static_cast<ScriptView&>(view), [] {});
  }

  bool Pump() override {
    // Loops over a copy because a cancel can close a view, which erases it from open_ while the
    // loop is running.
    for (ScriptView* view : std::vector<ScriptView*>(open_)) {
      // The driver decides from the view's highest fill whether a cancel command is due for it.
      const UiCommand* command = driver_.CancelDue(view->Percent());
      if (!command) continue;
      driver_.Cancel(*view, *command);
    }
    // The script backend never reports a request to quit.
    return true;
  }

  MessageAnswer ShowMessage(const MessageBoxDescription& message) override {
    return driver_.AnswerFor(message);
  }

 private:
  ScriptDriver driver_;
  std::vector<ScriptView*> open_;
};

}  // namespace

std::unique_ptr<FormsBackend> ScriptBackend(UiScript script,
                                            std::shared_ptr<Transcript> transcript) {
  return std::make_unique<ScriptFormsBackend>(std::move(script), std::move(transcript));
}

}  // namespace platform
