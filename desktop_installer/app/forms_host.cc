/*
 * Opens the forms backend once, on first request, and keeps either the backend or the reason it
 * failed. GetOrSilent falls back to SilentForms, which shows nothing and logs each form and
 * message it was asked for with that reason, so a run without a display can still go on.
 */
#include "pelquin/forms_host.h"

#include <cstdio>

namespace pelquin {

namespace {

// Shows nothing: forms close at once, message boxes take their safe answer.
class SilentForms final : public platform::FormsBackend {
 public:
  explicit SilentForms(std::string problem) : problem_(std::move(problem)) {}

  std::unique_ptr<platform::FormView> Open(const platform::FormDescription& form,
                                           platform::FormEvents&) override {
    std::fprintf(stderr, "pelquin: cannot show the form %s: %s\n", form.name.c_str(),
                 problem_.c_str());
    return std::make_unique<ClosedView>();
  }
  void RunModal(platform::FormView&) override {}
  bool Pump() override { return true; }
  platform::MessageAnswer ShowMessage(const platform::MessageBoxDescription& message) override {
    std::fprintf(stderr, "pelquin: cannot show the message \"%s\": %s\n", message.text.c_str(),
                 problem_.c_str());
    // An OK-only box is answered OK; any other set of buttons gets Cancel.
    return message.buttons == platform::MessageButtons::kOk ? platform::MessageAnswer::kOk
                                                            : platform::MessageAnswer::kCancel;
  }

 private:
  class ClosedView final : public platform::FormView {
   public:
    void SetText(const std::string&, const std::string&) override {}
    void SetEnabled(const std::string&, bool) override {}
    void SetChecked(const std::string&, bool) override {}
    void SetFill(const std::string&, const platform::FormRect&, int) override {}
    void Close() override {}
    // The view is never open, so the form counts as closed as soon as it is made.
    bool IsOpen() const override { return false; }
  };
  std::string problem_;
};

}  // namespace

platform::FormsBackend* FormsHost::Get() {
  // tried_ is set before the attempt, so a failed open is not retried and later calls return null
  // at once.
  if (!tried_) {
    tried_ = true;
    platform::Result<std::unique_ptr<platform::FormsBackend>> opened =
        platform::OpenFormsBackend(environment_);
    if (opened.ok()) {
      backend_ = std::move(opened).value();
    } else {
      problem_ = opened.status().ToString();
    }
  }
  return backend_.get();
}

platform::FormsBackend& FormsHost::GetOrSilent() {
  if (platform::FormsBackend* backend = Get()) return *backend;
  // Made once and then reused; it carries the problem that Get recorded.
  if (!silent_) silent_ = std::make_unique<SilentForms>(problem_);
  return *silent_;
}

}  // namespace pelquin
