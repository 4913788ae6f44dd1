/*
 * Runs the install task's step machine. Run begins at CallStart and calls the current member step
 * until it is null. ReportError, Stop and FinalStep are the ways a task ends, and each closes the
 * device link when connected, clearing the flag so the link is closed only once.
 */
#include "pelquin/install_task.h"

#include "pelquin/form_texts.h"

namespace pelquin {

CInstallTask::CInstallTask(const TaskSettings& settings, TaskContext& context,
                           int32_t initial_result)
    : result_(initial_result), settings_(settings), context_(context) {
  chosen_voices_.reserve(10);
}

int32_t CInstallTask::Run() {
  // Each Run starts again from the virtual Start, reached through CallStart.
  step_ = &CInstallTask::CallStart;
  while (step_ != nullptr) (this->*step_)();
  return result_;
}

void CInstallTask::ReportError(const fw::CNarrowString& text, const fw::CNarrowString& title) {
  if (connected_) {
    CloseLink();
    // Clearing the flag keeps a later FinalStep or error from closing the link a second time.
    connected_ = false;
  }
  if (!text.IsEmpty()) {
    ShowMessage(context_.forms, context_.languages, text, title, platform::MessageIcon::kStop,
                platform::MessageButtons::kOk);
  }
  // The result becomes -1 even when no box was shown.
  result_ = kExitError;
  End();
}

void CInstallTask::AskRetry(const fw::CNarrowString& text, const fw::CNarrowString& title) {
  const platform::MessageAnswer answer =
      ShowMessage(context_.forms, context_.languages, text, title, platform::MessageIcon::kStop,
                  platform::MessageButtons::kRetryCancel);
  // Any answer other than Retry stops the task. Retry leaves step_ unchanged, so the same step
  // runs again.
  if (answer != platform::MessageAnswer::kRetry) Stop();
}

void CInstallTask::Stop() {
  result_ = kExitCancelled;
  // Stop goes through FinalStep rather than End, so a connected link is still closed.
  step_ = &CInstallTask::FinalStep;
}

void CInstallTask::FinalStep() {
  if (connected_) {
    CloseLink();
    connected_ = false;
  }
  End();
}

void CInstallTask::ReportMessage(const MessageSpec& message) {
  ReportError(context_.languages.Text(message.text_key),
              context_.languages.Text(message.title_key));
}

void CInstallTask::AskRetryMessage(const MessageSpec& message) {
  AskRetry(context_.languages.Text(message.text_key), context_.languages.Text(message.title_key));
}

}  // namespace pelquin
