// The desktop installer's application object: the device kind and mode the
// switches choose, and the run of that mode.
//
//   probe        /PNDCONNECTED: exit status -4, nothing else happens
//   uninstall    /uninstall: the kind config.dtp records chooses the task
//   install      otherwise; /DEVICE PND a navigation device, else a Pocket PC
//
// /uninstall is tested before /PNDCONNECTED. A new installer starts with
// count 0 (hold it in a CRef).
#pragma once

#include <cstdint>
#include <string>

#include "core/ref_object.h"
#include "core/string.h"
#include "localisation/language_manager.h"
#include "pelquin/command_line.h"
#include "pelquin/forms_host.h"
#include "pelquin/install_flows.h"
#include "pelquin/install_task.h"

namespace pelquin {

// What a mode works with. Borrowed.
struct InstallerContext {
  fw::CNarrowString program_folder;  // with its trailing backslash
  fw::CLanguageManager& languages;
  FormsHost& forms;
  InstallFlows* flows;  // null: this build has no device link
};

class CDesktopInstaller : public fw::CRefObject {
 public:
  CDesktopInstaller() = default;

  // Reads the device kind, the mode and, in install mode, the data path and
  // the patch flags.
  void ReadSwitches(const CCommandLine& line);
  // Runs the mode; the exit status.
  int32_t Run(InstallerContext& context);

  DeviceKind Kind() const { return kind_; }
  const TaskSettings& Settings() const { return settings_; }
  int32_t ExitStatus() const { return exit_status_; }

 protected:
  ~CDesktopInstaller() override = default;

 private:
  int32_t Install(InstallerContext& context);
  int32_t Uninstall(InstallerContext& context);
  // Runs `task` to its end; its result.
  static int32_t RunTask(fw::CRef<CInstallTask> task);

  DeviceKind kind_ = DeviceKind::kPocketPc;
  TaskSettings settings_;
  int32_t exit_status_ = kExitError;
};

}  // namespace pelquin
