// The seam between the program and its install flows.
//
// The flows (desktop_installer/flow) reach the device through the device
// link and implement the Pocket PC and navigation-device tasks; the program
// picks the mode and runs what they create. A build without the flows has
// none (BuiltInstallFlows returns null) and says so for every mode that
// needs the device.
#pragma once

#include <memory>

#include "core/ref_object.h"
#include "pelquin/install_task.h"

namespace pelquin {

class InstallFlows {
 public:
  virtual ~InstallFlows() = default;
  // True iff the device link's library can be loaded (the Pocket PC
  // install's pre-check); it is released again at once.
  virtual bool LinkLibraryPresent() = 0;
  // The Pocket PC task: starts with result 4. In uninstall mode it ends at
  // once without contacting the device.
  virtual fw::CRef<CInstallTask> CreatePocketPcTask(const TaskSettings& settings,
                                                    TaskContext& context) = 0;
  // The navigation-device task: starts with result 8.
  virtual fw::CRef<CInstallTask> CreateNavigationDeviceTask(const TaskSettings& settings,
                                                            TaskContext& context) = 0;
};

// The flows built into this program, or null. The caller ends them before
// the process's memory is shut down: they release the device link.
std::unique_ptr<InstallFlows> BuiltInstallFlows();

}  // namespace pelquin
