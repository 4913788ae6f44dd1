/*
 * Implements the steps both device flows share. ConnectStep turns the link's connect result into
 * the step SetAfterConnect named, a report, or a retry question. CopyWithProgress hands a copy
 * list to the link together with a FormsCopyUi, which opens and closes the progress form and asks
 * whether to retry a file that failed. A copy that does not complete stops the task, so callers
 * only need to return when it gives false.
 */
#include "pelquin/linked_task.h"

#include <chrono>
#include <thread>

#include "pelquin/form_layouts.h"
#include "pelquin/form_texts.h"
#include "pelquin/progress_form.h"

namespace pelquin {
namespace {

// The copy list's progress form and its question, on the task's forms.
class FormsCopyUi final : public CCopyListUi {
 public:
  explicit FormsCopyUi(TaskContext& context) : context_(context) {}

  // The link opens the form when the copy starts, and the form is given the same range the link
  // was handed.
  void OpenProgress(CProgressRange& range) override {
    form_ = std::make_unique<CRAPIProgressForm>(context_.languages, context_.forms,
                                                fw::CRef<CProgressRange>(&range));
    form_->Show();
  }
  void CloseProgress() override {
    // When no form was opened, nothing is closed.
    if (form_) form_->Close();
    form_.reset();
  }
  // True only for a Retry answer; every other answer declines the retry.
  bool AskRetry(const fw::CNarrowString& source) override {
    return ShowMessage(context_.forms, context_.languages, kUnableToCopyFileMessage,
                       PathToUtf8(source)) == platform::MessageAnswer::kRetry;
  }

 private:
  TaskContext& context_;
  std::unique_ptr<CRAPIProgressForm> form_;
};

}  // namespace

CLinkedTask::CLinkedTask(const TaskSettings& settings, TaskContext& context, int32_t initial_result,
                         CDeviceLink& link)
    : CInstallTask(settings, context, initial_result), link_(link) {}

fw::CNarrowString CLinkedTask::ProgramPath(const char* name) {
  fw::CNarrowString path = Context().program_folder;
  path += name;
  return path;
}

void CLinkedTask::ConnectStep() {
  switch (link_.Connect()) {
    case ConnectResult::kConnected:
      SetConnected(true);
      // after_connect_ is set in each flow's constructor, so the step it names exists by the time
      // the device answers.
      SetStep<CInstallTask>(after_connect_);
      return;
    case ConnectResult::kNoLibrary:
      return ReportMessage(kNoSynchronizationToolMessage);
    case ConnectResult::kNoDevice:
      return AskRetryMessage(kNoDeviceFoundMessage);
  }
}

bool CLinkedTask::CopyWithProgress(const CCopyList& list) {
  // The range runs from 0 to the list's byte total; an empty list gives a range of 0 to 0.
  fw::CRef<CProgressRange> range(new CProgressRange(0, list.total_bytes));
  FormsCopyUi ui(Context());
  if (link_.CopyList(*range, list.sources, list.destinations, ui) == CopyListResult::kComplete)
    return true;
  Stop();
  return false;
}

void CLinkedTask::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs)); }

}  // namespace pelquin
