// The navigation-device flow: fill the product card from the data path and,
// for a program installation, start the on-device installer in patch mode
// and wait until it has finished.
//
//   Start -> Connect -> Copy -> [Patch -> WaitForInstaller] -> Final (8)
//
// Without a product card nothing is copied (the no-card error), except in
// a run with nothing to copy (no patch switch), which only empties the
// staging folder.
#pragma once

#include "pelquin/linked_task.h"

namespace pelquin {

class CPNDInstallTask final : public CLinkedTask {
 public:
  CPNDInstallTask(const TaskSettings& settings, TaskContext& context, CDeviceLink& link);

  void Start() override;

 private:
  ~CPNDInstallTask() override = default;
  void Copy();
  void Patch();
  void WaitForInstaller();

  fw::CNarrowString installer_;  // the device path of Kelbrin.exe once started
};

}  // namespace pelquin
