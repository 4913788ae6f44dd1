// The Pocket PC flow: install the program, its voices and resources, and
// the points of interest and maps of the staging folder, onto a Pocket PC
// and its product card.
//
//   Start -> Connect -> Welcome -> [Prepare -> (WaitForUninstaller)] -> Copy
//         -> [Restore -> Shortcut -> StartGpsUtility] -> Final (4)
//
// In uninstall mode it ends at once with 4. A previous installation is
// uninstalled first: its points of interest are parked in \Temp, its
// uninstaller runs, and they come back into the install folder after the
// copy. When the uninstaller does not start, or ends with the old program
// still there, the parked files go back where they were and the task
// reports an unknown error.
#pragma once

#include "pelquin/linked_task.h"

namespace pelquin {

class CPPCInstallTask final : public CLinkedTask {
 public:
  CPPCInstallTask(const TaskSettings& settings, TaskContext& context, CDeviceLink& link);

  void Start() override;

 private:
  ~CPPCInstallTask() override = default;
  void Welcome();
  void Prepare();
  void WaitForUninstaller();
  void Copy();
  void Restore();
  void Shortcut();
  void StartGpsUtility();

  // The device's install folder: its program-files folder (or "\Program
  // Files") and Orvanta\Navigation.
  fw::CNarrowString InstallFolder();
  // Makes the first chosen voice the local default voice, Speech.zdb.
  void MakeDefaultVoice();
  // Gives back the parked points of interest and reports the failure.
  void UninstallFailed();

  fw::CNarrowString previous_folder_;  // of the installation being replaced
};

}  // namespace pelquin
