// The install task: a step machine that does one job on the connected
// device and leaves the exit status in its result.
//
// The current step is a member routine of the task; Run calls it again and
// again until it is the end marker. Each step either sets the next step or
// leaves the current one, which then runs again. The concrete tasks (the
// Pocket PC and navigation-device flows) derive from CInstallTask, set their
// steps with SetStep and close the device link in CloseLink.
//
// A new task starts with count 0 (hold it in a CRef). One thread.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "localisation/language_manager.h"
#include "pelquin/form_layouts.h"
#include "platform/forms.h"

namespace pelquin {

enum class Mode { kInstall, kUninstall, kProbe };

// The switch DEVICE: the navigation-device kind for "PND", else Pocket PC.
enum class DeviceKind { kPocketPc = 1, kNavigationDevice = 2 };

// Exit statuses (the process reports their low 8 bits: -1 is 255, -4 252).
inline constexpr int32_t kExitError = -1;
inline constexpr int32_t kExitProbe = -4;
inline constexpr int32_t kExitCancelled = 0;
inline constexpr int32_t kExitPocketPcDone = 4;
inline constexpr int32_t kExitNavigationDeviceDone = 8;

// What the installer hands to the task it creates.
struct TaskSettings {
  Mode mode = Mode::kInstall;
  bool patch_program = false;   // PATCHBIN: the program, voices and device resources
  bool patch_pois = false;      // PATCHPOI: points of interest from the staging folder
  bool patch_maps = false;      // PATCHMAP: map files
  fw::CNarrowString data_path;  // DYNAMICPATH, used as a prefix as it is
};

// Where a task finds the program's folder, texts and forms. Borrowed.
struct TaskContext {
  fw::CNarrowString program_folder;  // with its trailing backslash
  fw::CLanguageManager& languages;
  platform::FormsBackend& forms;
};

class CInstallTask : public fw::CRefObject {
 public:
  using Step = void (CInstallTask::*)();

  // Runs the task from its first step to the end; the result.
  int32_t Run();

  int32_t Result() const { return result_; }
  const TaskSettings& Settings() const { return settings_; }
  bool Connected() const { return connected_; }
  // The voices chosen on the voice-choice form, in the order they were
  // picked; the Pocket PC copy reads them.
  std::vector<int32_t>& ChosenVoices() { return chosen_voices_; }

  // Closes the device link when connected; shows `text` (when not empty)
  // with the stop icon and OK; the result becomes -1 and the task ends.
  virtual void ReportError(const fw::CNarrowString& text, const fw::CNarrowString& title);
  // Asks with the stop icon, Retry and Cancel: Retry leaves the current step
  // to run again, Cancel stops.
  virtual void AskRetry(const fw::CNarrowString& text, const fw::CNarrowString& title);
  // The result becomes 0 (cancelled) and the final step comes next.
  virtual void Stop();
  // The first step.
  virtual void Start() = 0;

 protected:
  // `initial_result` is the result of a task that ends normally.
  CInstallTask(const TaskSettings& settings, TaskContext& context, int32_t initial_result);
  ~CInstallTask() override = default;

  template <typename Task>
  void SetStep(void (Task::*step)()) {
    static_assert(std::is_base_of_v<CInstallTask, Task>);
    step_ = static_cast<Step>(step);
  }
  Step CurrentStep() const { return step_; }
  // The end marker: Run returns after the current step.
  void End() { step_ = nullptr; }
  // Closes the link when connected, then ends.
  void FinalStep();
  // Closes the device link; called only while connected. The concrete tasks
  // own the link.
  virtual void CloseLink() {}
  void SetConnected(bool connected) { connected_ = connected; }
  void SetResult(int32_t result) { result_ = result; }
  TaskContext& Context() { return context_; }

  // ReportError and AskRetry with the texts of a message of the language files.
  void ReportMessage(const MessageSpec& message);
  void AskRetryMessage(const MessageSpec& message);

 private:
  void CallStart() { Start(); }

  Step step_ = nullptr;
  int32_t result_;
  TaskSettings settings_;
  TaskContext& context_;
  bool connected_ = false;
  std::vector<int32_t> chosen_voices_;
};

}  // namespace pelquin
