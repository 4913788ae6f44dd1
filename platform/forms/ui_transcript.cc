/*
 * Records forms to a file, one event per line. Transcript escapes each field and joins the fields
 * with tabs. The recording backend wraps another backend. It writes each form's description on
 * Open and each message box with its answer. It also wraps the owner's events and the view, so
 * presses, toggles, close requests, state changes and closing are recorded before being passed on.
 * The wrappers hold the transcript by reference, while the backend keeps it alive through the
 * shared pointer.
 */
#include "platform/ui_transcript.h"

#include <cerrno>
#include <map>

namespace platform {

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

Result<std::shared_ptr<Transcript>> Transcript::Open(const std::string& path) {
  auto transcript = std::make_shared<Transcript>();
  // "wb" truncates any earlier record at the path. If the open fails, errno becomes the returned
  // status.
  transcript->file_ = std::fopen(path.c_str(), "wb");
  if (!transcript->file_)
    return Status::FromErrno(errno, "cannot write the form record " + path, path);
  return transcript;
}

// Escaping tab, newline, CR and backslash keeps each record on one line and keeps the tab split
// unambiguous. For example, "Sample\tform" becomes "Sample\\tform". With no open file, nothing is
// written.
void Transcript::Write(std::initializer_list<std::string_view> fields) {
  if (!file_) return;
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line += '\t';
    first = false;
    for (char c : field) {
      switch (c) {
        case '\t':
          line += "\\t";
          break;
        case '\n':
          line += "\\n";
          break;
        case '\r':
          line += "\\r";
          break;
        case '\\':
          line += "\\\\";
          break;
        default:
          line += c;
      }
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
  // Written at once, so a run that ends badly still shows how far it came.
  std::fflush(file_);
}

namespace {

std::string RectText(const FormRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

// Sits between the inner view and the owner. Each event is written first and forwarded second, so
// the record shows it before anything the owner does in reaction, such as closing.
class RecordingEvents final : public FormEvents {
 public:
  RecordingEvents(FormEvents& owner, Transcript& transcript, std::string form)
      : owner_(owner), transcript_(transcript), form_(std::move(form)) {}

  void Pressed(const std::string& control) override {
    transcript_.Write({"press", form_, control});
    owner_.Pressed(control);
  }
  void Toggled(const std::string& control, bool checked) override {
    transcript_.Write({"toggle", form_, control, checked ? "1" : "0"});
    owner_.Toggled(control, checked);
  }
  void CloseRequested() override {
    transcript_.Write({"close-request", form_});
    owner_.CloseRequested();
  }

 private:
  FormEvents& owner_;
  Transcript& transcript_;
  std::string form_;
};

// Owns the events wrapper that the inner view calls. inner_ is declared after events_, so it is
// destroyed first and never outlives them. inner_ stays null until Attach.
class RecordingView final : public FormView {
 public:
  RecordingView(std::unique_ptr<RecordingEvents> events, Transcript& transcript, std::string form)
      : events_(std::move(events)), transcript_(transcript), form_(std::move(form)) {}
  // A view destroyed while still open gets its "closed" line here.
  ~RecordingView() override { Close(); }

  void Attach(std::unique_ptr<FormView> inner) { inner_ = std::move(inner); }
  FormView& inner() { return *inner_; }

  void SetText(const std::string& control, const std::string& text) override {
    transcript_.Write({"text", form_, control, text});
    inner_->SetText(control, text);
  }
  void SetEnabled(const std::string& control, bool enabled) override {
    transcript_.Write({"enable", form_, control, enabled ? "1" : "0"});
    inner_->SetEnabled(control, enabled);
  }
  void SetChecked(const std::string& control, bool checked) override {
    transcript_.Write({"check", form_, control, checked ? "1" : "0"});
    inner_->SetChecked(control, checked);
  }
  void SetFill(const std::string& control, const FormRect& fill, int percent) override {
    // Fills are not recorded one by one. Only the last percent is kept, for the closed line.
    fill_percent_ = percent;
    inner_->SetFill(control, fill, percent);
  }
  void Close() override {
    // Only the first close of an open form is recorded, and later calls do nothing.
    if (!inner_ || !inner_->IsOpen()) return;
    if (fill_percent_ >= 0) {
      transcript_.Write({"closed", form_, std::to_string(fill_percent_) + "%"});
    } else {
      transcript_.Write({"closed", form_});
    }
    inner_->Close();
  }
  bool IsOpen() const override { return inner_ && inner_->IsOpen(); }

 private:
  std::unique_ptr<RecordingEvents> events_;
  Transcript& transcript_;
  std::string form_;
  std::unique_ptr<FormView> inner_;
  // -1 means no fill was set, so the closed line omits the percentage.
  int fill_percent_ = -1;
};

class RecordingBackend final : public FormsBackend {
 public:
  RecordingBackend(std::unique_ptr<FormsBackend> inner, std::shared_ptr<Transcript> transcript)
      : inner_(std::move(inner)), transcript_(std::move(transcript)) {}

  std::unique_ptr<FormView> Open(const FormDescription& form, FormEvents& events) override {
    transcript_->Write({"form", form.name, form.caption});
    for (const ControlDescription& c : form.controls) {
      // The state is "enabled" or "disabled", with ",checked" appended when the control is
      // checked.
      std::string state = c.enabled ? "enabled" : "disabled";
      if (c.checked) state += ",checked";
      transcript_->Write(
          {"control", form.name, c.name, ControlKindName(c.kind), RectText(c.rect), state, c.text});
    }
    auto recording_events = std::make_unique<RecordingEvents>(events, *transcript_, form.name);
    RecordingEvents& forwarded = *recording_events;
    auto view =
        std::make_unique<RecordingView>(std::move(recording_events), *transcript_, form.name);
    // The inner backend gets the forwarding events, so its presses and toggles pass through the
    // record.
    view->Attach(inner_->Open(form, forwarded));
    return view;
  }

  void RunModal(FormView& view) override {
    // The view must come from this backend's Open. The inner backend runs on the unwrapped view it
    // created.
    inner_->RunModal(static_cast<RecordingView&>(view).inner());
  }
  bool Pump() override { return inner_->Pump(); }

  MessageAnswer ShowMessage(const MessageBoxDescription& message) override {
    // The answer is obtained first, so the message line can end with it.
    const MessageAnswer answer = inner_->ShowMessage(message);
    transcript_->Write({"message", MessageIconName(message.icon),
                        MessageButtonsName(message.buttons), message.title, message.text,
                        MessageAnswerName(answer)});
    return answer;
  }

 private:
  std::unique_ptr<FormsBackend> inner_;
  std::shared_ptr<Transcript> transcript_;
};

}  // namespace

std::unique_ptr<FormsBackend> RecordedBackend(std::unique_ptr<FormsBackend> inner,
                                              std::shared_ptr<Transcript> transcript) {
  return std::make_unique<RecordingBackend>(std::move(inner), std::move(transcript));
}

}  // namespace platform
