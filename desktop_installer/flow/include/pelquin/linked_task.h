// What both install flows share: the device link they own, the connect step,
// the copy of a list under the progress form, and waiting on the device.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "pelquin/copy_lists.h"
#include "pelquin/device_link.h"
#include "pelquin/install_task.h"

namespace pelquin {

class CLinkedTask : public CInstallTask {
 public:
  // How long the flows wait between two looks at the device.
  static constexpr int kPollMs = 100;

 protected:
  // `link` is the device link the task uses (borrowed; process-wide).
  CLinkedTask(const TaskSettings& settings, TaskContext& context, int32_t initial_result,
              CDeviceLink& link);
  ~CLinkedTask() override = default;

  CDeviceLink& Link() { return link_; }
  // The program folder followed by `name`.
  fw::CNarrowString ProgramPath(const char* name);

  // The connect step: on a connection the task goes on with the step that
  // SetAfterConnect named; a missing library is reported; a device that
  // does not answer is asked about (Retry connects again, Cancel stops).
  void ConnectStep();
  template <typename Task>
  void SetAfterConnect(void (Task::*step)()) {
    static_assert(std::is_base_of_v<CInstallTask, Task>);
    after_connect_ = static_cast<Step>(step);
  }

  // Copies `list` under the progress form. True when every file arrived;
  // otherwise (Cancel, a closed form, a declined retry) the task has been
  // stopped and the caller returns.
  bool CopyWithProgress(const CCopyList& list);

  // Waits one polling period.
  static void Pause();

  void CloseLink() override { link_.Disconnect(); }

 private:
  CDeviceLink& link_;
  Step after_connect_ = nullptr;
};

}  // namespace pelquin
