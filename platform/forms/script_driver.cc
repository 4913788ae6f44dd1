/*
 * Applies a parsed UI script to whatever a backend shows. ScriptDriver consumes commands from the
 * script one by one and hands out the next command for a modal form, a due progress cancel, or a
 * message-box answer. RunScripted loops a modal form through those commands and, when they run
 * out, cancels it, then requests a close, then force-closes it. A command that does not fit is
 * either noted or abandons the rest of the script. Both cases write a "script" line to the
 * transcript and echo it to stderr with the script's file name.
 */
#include "script_driver.h"

#include <cstdio>

namespace platform {

namespace {

// Gives the script's own spelling of each verb, so notes quote the verb as it was written.
const char* VerbOf(UiCommand::Kind kind) {
  switch (kind) {
    case UiCommand::kPress:
      return "press";
    case UiCommand::kToggle:
      return "toggle";
    case UiCommand::kClose:
      return "close";
    case UiCommand::kAnswer:
      return "answer";
    case UiCommand::kCancelAt:
      return "cancel";
    case UiCommand::kShot:
      return "shot";
  }
  return "?";
}

}  // namespace

const UiCommand* ScriptDriver::NextForForm(const std::string& form) {
  const UiCommand* command = script_.Peek();
  if (!command) return nullptr;
  // The command is copied into current_ and consumed before its kind is checked. A misplaced
  // answer or cancel is therefore dropped with the rest rather than left for a later box. The
  // returned pointer is valid until the next consuming call.
  current_ = *command;
  script_.Advance();
  if (current_.kind == UiCommand::kAnswer || current_.kind == UiCommand::kCancelAt) {
    Abandon(current_,
            std::string("\"") + VerbOf(current_.kind) + "\" while the form " + form + " waits");
    // Null after abandoning looks like run-out to RunScripted, which then cancels the form.
    return nullptr;
  }
  return &current_;
}

const UiCommand* ScriptDriver::CancelDue(int percent) {
  const UiCommand* command = script_.Peek();
  // Only the head of the script is examined, and nothing is consumed unless it is due. For
  // example, "cancel 50" is not due at 49 but is due at 50 or 60.
  if (!command || command->kind != UiCommand::kCancelAt || percent < command->percent)
    return nullptr;
  current_ = *command;
  script_.Advance();
  return &current_;
}

MessageAnswer ScriptDriver::AnswerFor(const MessageBoxDescription& message) {
  const bool question = message.buttons == MessageButtons::kRetryCancel;
  // Retry-cancel boxes fall back to Cancel and every other button set falls back to OK. The
  // fallback covers an empty script, a command that is not an answer, and an answer naming a
  // button the box lacks.
  const MessageAnswer fallback = question ? MessageAnswer::kCancel : MessageAnswer::kOk;
  const UiCommand* command = script_.Peek();
  if (!command) return fallback;
  current_ = *command;
  script_.Advance();
  if (current_.kind != UiCommand::kAnswer) {
    Abandon(current_, std::string("\"") + VerbOf(current_.kind) + "\" while the message \"" +
                          message.title + "\" waits for an answer");
    return fallback;
  }
  // Only these three verb-and-box pairings succeed. For example, "answer retry" on an OK box
  // reaches the Abandon below.
  if (current_.argument == "ok" && !question) return MessageAnswer::kOk;
  if (current_.argument == "retry" && question) return MessageAnswer::kRetry;
  if (current_.argument == "cancel" && question) return MessageAnswer::kCancel;
  Abandon(current_, "the message \"" + message.title + "\" has no button " + current_.argument);
  return fallback;
}

Status NoControl(const FormDescription& form, const char* what, const std::string& control) {
  return Status(StatusCode::kNotFound, "the form " + form.name + " has no " + what + " " + control);
}

Status DisabledControl(const FormDescription& form, const std::string& control) {
  return Status(StatusCode::kUnavailable,
                control + " is disabled on the form " + form.name + "; nothing happens");
}

void RunScripted(ScriptDriver& driver, ScriptedForm& form, const std::function<void()>& settle) {
  while (form.IsOpen()) {
    const UiCommand* command = driver.NextForForm(form.form().name);
    if (!command) {
      const std::string& cancel = form.form().cancel_control;
      // Run-out path: press the cancel control only if it exists and is enabled, and ignore the
      // result. Settling after each step lets the owner react before IsOpen is checked again.
      if (!cancel.empty() && form.Enabled(cancel)) (void)form.Press(cancel);
      settle();
      if (form.IsOpen() && form.form().close_box) form.RequestClose();
      settle();
      if (form.IsOpen()) {
        driver.NoteRunOut("nothing closes the form " + form.form().name + "; it is closed");
        form.ForceClose();
      }
      return;
    }
    Status done;
    // Answer and cancel never reach here, because NextForForm refuses them. The default leaves
    // done as an ok status, so nothing is reported.
    switch (command->kind) {
      case UiCommand::kPress:
        done = form.Press(command->argument);
        break;
      case UiCommand::kToggle:
        done = form.Toggle(command->argument);
        break;
      case UiCommand::kClose:
        if (form.form().close_box) {
          form.RequestClose();
        } else {
          done = Status(StatusCode::kUnavailable,
                        "the form " + form.form().name + " has no close box; nothing happens");
        }
        break;
      case UiCommand::kShot:
        form.Shot(command->argument);
        break;
      default:
        break;
    }
    // A control that is not there means the script no longer fits; one that
    // does nothing is only noted.
    if (done.code() == StatusCode::kNotFound) {
      driver.Abandon(*command, done.message());
    } else if (!done.ok()) {
      driver.Note(*command, done.message());
    }
    settle();
  }
}

void ScriptDriver::Cancel(ScriptedForm& form, const UiCommand& command) {
  const std::string& cancel = form.form().cancel_control;
  if (cancel.empty()) {
    Abandon(command, "the form " + form.form().name + " has no cancel button");
  } else if (Status pressed = form.Press(cancel); pressed.code() == StatusCode::kNotFound) {
    Abandon(command, pressed.message());
  }
}

void ScriptDriver::Abandon(const UiCommand& command, const std::string& why) {
  // The script drops its remaining commands first, so any later call finds it exhausted.
  script_.Abandon();
  Report("line " + std::to_string(command.line) + ": " + why +
         "; the rest of the script is dropped");
}

void ScriptDriver::Note(const UiCommand& command, const std::string& why) {
  Report("line " + std::to_string(command.line) + ": " + why);
}

void ScriptDriver::NoteRunOut(const std::string& why) { Report("after the last line: " + why); }

void ScriptDriver::Report(const std::string& what) {
  transcript_->Write({"script", what});
  // Two-field transcript line "script<TAB>text", mirrored to stderr prefixed with the script's
  // file name.
  std::fprintf(stderr, "%s: %s\n", script_.file_name().c_str(), what.c_str());
}

}  // namespace platform
