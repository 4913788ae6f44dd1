/*
 * Turns the cut switches into a device kind and task settings, then runs the matching install
 * task. ReadSwitches must come before Run, which dispatches on the mode. Install and Uninstall
 * check for forms and the device link through DeviceRunNeeds. Uninstall picks the task from the
 * kind recorded in the program folder rather than from the switches.
 */
#include "pelquin/desktop_installer.h"

#include <cstdio>

#include "pelquin/config_files.h"
#include "pelquin/form_texts.h"

namespace pelquin {

void CDesktopInstaller::ReadSwitches(const CCommandLine& line) {
  // Only the exact value "PND" selects the navigation device; a missing, empty or lower-case value
  // gives the Pocket PC.
  kind_ = line.Value("DEVICE") == fw::CNarrowString("PND") ? DeviceKind::kNavigationDevice
                                                           : DeviceKind::kPocketPc;
  // Settings start from their defaults on each read, so switches from an earlier read never stay
  // set.
  settings_ = TaskSettings{};
  // Uninstall is checked first, so a line with both /uninstall and /PNDCONNECTED uninstalls; the
  // data path and patch flags are read only for an install.
  if (line.Has("uninstall")) {
    settings_.mode = Mode::kUninstall;
  } else if (line.Has("PNDCONNECTED")) {
    settings_.mode = Mode::kProbe;
  } else {
    settings_.mode = Mode::kInstall;
    settings_.data_path = line.Value("DYNAMICPATH");
    settings_.patch_program = line.Has("PATCHBIN");
    settings_.patch_pois = line.Has("PATCHPOI");
    settings_.patch_maps = line.Has("PATCHMAP");
  }
}

int32_t CDesktopInstaller::Run(InstallerContext& context) {
  switch (settings_.mode) {
    case Mode::kProbe:
      exit_status_ = kExitProbe;
      break;
    case Mode::kUninstall:
      exit_status_ = Uninstall(context);
      break;
    case Mode::kInstall:
      exit_status_ = Install(context);
      break;
  }
  return exit_status_;
}

namespace {

// The forms and the flows a run on the device needs; null after saying on
// the error stream which is missing.
platform::FormsBackend* DeviceRunNeeds(InstallerContext& context, const char* what) {
  platform::FormsBackend* forms = context.forms.Get();
  if (!forms) {
    std::fprintf(stderr, "pelquin: cannot show the forms to %s: %s\n", what,
                 context.forms.Problem().c_str());
    return nullptr;
  }
  if (!context.flows) {
    std::fprintf(stderr, "pelquin: this build has no device link, so it cannot %s\n", what);
    return nullptr;
  }
  return forms;
}

}  // namespace

int32_t CDesktopInstaller::Install(InstallerContext& context) {
  platform::FormsBackend* forms = DeviceRunNeeds(context, "install");
  if (!forms) return kExitError;
  TaskContext task_context{context.program_folder, context.languages, *forms};
  if (kind_ == DeviceKind::kNavigationDevice) {
    return RunTask(context.flows->CreateNavigationDeviceTask(settings_, task_context));
  }
  // Only the Pocket PC path needs the link library, and the check comes before the kind is
  // recorded, so a missing library leaves the folder as it was.
  if (!context.flows->LinkLibraryPresent()) {
    ShowMessage(*forms, context.languages, kNoSynchronizationToolMessage);
    return kExitError;
  }
  // A later uninstall reads what was installed; a failure to record it is
  // not the installation's failure.
  (void)WriteDeviceKind(context.program_folder, kKindPocketPc);
  return RunTask(context.flows->CreatePocketPcTask(settings_, task_context));
}

int32_t CDesktopInstaller::Uninstall(InstallerContext& context) {
  // The recorded kind, not the /DEVICE switch, decides which task uninstalls.
  const int32_t recorded = ReadDeviceKind(context.program_folder);
  if (recorded == kKindPocketPc) {
    // The Pocket PC uninstall ends before it contacts the device and shows
    // nothing, so it needs neither the device link nor a display.
    if (!context.flows) return kExitPocketPcDone;
    TaskContext task_context{context.program_folder, context.languages,
                             context.forms.GetOrSilent()};
    return RunTask(context.flows->CreatePocketPcTask(settings_, task_context));
  }
  if (recorded != kKindNavigationDevice) {
    std::fprintf(stderr,
                 "pelquin: nothing to uninstall: %s records no Pocket PC or navigation device\n",
                 kDeviceKindFile);
    return kExitError;
  }
  platform::FormsBackend* forms = DeviceRunNeeds(context, "uninstall");
  if (!forms) return kExitError;
  TaskContext task_context{context.program_folder, context.languages, *forms};
  return RunTask(context.flows->CreateNavigationDeviceTask(settings_, task_context));
}

// The exit status is whatever the task's Run returns.
int32_t CDesktopInstaller::RunTask(fw::CRef<CInstallTask> task) { return task->Run(); }

}  // namespace pelquin
