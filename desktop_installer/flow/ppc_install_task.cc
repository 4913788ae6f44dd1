/*
 * Implements the Pocket PC flow as a chain of steps, each naming the next with SetStep. Prepare
 * finds an earlier installation through its shortcut, copies in a fresh uninstaller, parks that
 * folder's .POI and .PPI files in \Temp and starts the uninstaller. WaitForUninstaller then polls
 * until the old Nuvexa.exe is gone. previous_folder_ ties Prepare, WaitForUninstaller and
 * UninstallFailed together, while Restore brings the parked files into the new install folder
 * after Copy. ChosenVoices, filled by the voice form, decides the default voice and goes into the
 * copy list.
 */
#include "pelquin/ppc_install_task.h"

#include "pelquin/config_files.h"
#include "pelquin/form_layouts.h"
#include "pelquin/voice_form.h"
#include "pelquin/welcome_form.h"
#include "storage/file_operations.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

// The device folder that holds points of interest during the uninstall; Restore and
// UninstallFailed take them back out of it.
constexpr char kParking[] = "\\Temp";

// Joins with exactly one backslash; for example, \Program Files and Orvanta\Navigation give
// \Program Files\Orvanta\Navigation.
CNarrowString Joined(const CNarrowString& folder, const char* name) {
  CNarrowString path = folder;
  path += '\\';
  path += name;
  return path;
}

}  // namespace

CPPCInstallTask::CPPCInstallTask(const TaskSettings& settings, TaskContext& context,
                                 CDeviceLink& link)
    : CLinkedTask(settings, context, kExitPocketPcDone, link) {
  SetAfterConnect(&CPPCInstallTask::Welcome);
}

void CPPCInstallTask::Start() {
  // Uninstall mode never touches the device: the task ends before it connects.
  if (Settings().mode == Mode::kUninstall) return End();
  SetStep(&CPPCInstallTask::ConnectStep);
}

void CPPCInstallTask::Welcome() {
  CPPCInstallForm form(Context().languages);
  switch (form.Run(Context().forms)) {
    case CPPCInstallForm::kNext:
      if (Settings().patch_program) {
        SetStep(&CPPCInstallTask::Prepare);
      } else {
        SetStep(&CPPCInstallTask::Copy);
      }
      return;
    case CPPCInstallForm::kCancel:
      return Stop();
    case CPPCInstallForm::kClosed:
      return;  // shown again
  }
}

CNarrowString CPPCInstallTask::InstallFolder() {
  CNarrowString folder = Link().ProgramFilesFolder();
  if (folder.IsEmpty()) folder = "\\Program Files";
  return Joined(folder, "Orvanta\\Navigation");
}

void CPPCInstallTask::MakeDefaultVoice() {
  // With no voice chosen, the local Speech.zdb is left as it is.
  if (ChosenVoices().empty()) return;
  const CNarrowString package = VoicePackagePath(Context().program_folder, ChosenVoices().front());
  if (!fw::IsFile(package)) return;
  ReplaceLocalFile(package, ProgramPath("SpeechPDA\\Speech.zdb"));
}

void CPPCInstallTask::Prepare() {
  for (const char* folder : {"QuickInstallFiles", "MapStoreFiles", "InstallFiles"}) {
    fw::CreateFolder(ProgramPath(folder));
  }
  // Cleared so the voice form starts from no earlier choice.
  ChosenVoices().clear();
  CVocalLanguageForm voices(Context().languages, ChosenVoices());
  if (voices.Run(Context().forms) == CVocalLanguageForm::kCancel) return Stop();
  MakeDefaultVoice();

  // The previous installation: where its shortcut points, else the install
  // folder.
  const CNarrowString programs = Link().ProgramsFolder();
  CNarrowString target;
  // Nuvexa.lnk is tried before Orvanta Navigation.lnk; when there is no programs folder or neither
  // shortcut gives a target, target is emptied.
  if (programs.IsEmpty() ||
      (!Link().ShortcutTarget(Joined(programs, "Nuvexa.lnk"), &target) &&
       !Link().ShortcutTarget(Joined(programs, "Orvanta Navigation.lnk"), &target))) {
    target = CNarrowString();
  }
  CNarrowString program, folder;
  // A target of two characters or fewer counts as none; for example, a bare pair of quotes has
  // length 2.
  if (target.Length() > 2) {
    target.Trim("\"");
    program = target;
    // For a quoted target "\Apps\Nav\Nuvexa.exe", the trim leaves \Apps\Nav\Nuvexa.exe and folder
    // becomes \Apps\Nav; a target without \Nuvexa.exe is taken to be the folder itself.
    const int at = target.Find(CNarrowString("\\Nuvexa.exe"));
    folder = at < 0 ? target : target.Substring(0, at);
  } else {
    folder = InstallFolder();
    program = Joined(folder, "Nuvexa.exe");
  }
  // Set before the checks, so every early return below goes on to Copy; with no old program there
  // is nothing to uninstall.
  SetStep(&CPPCInstallTask::Copy);
  if (!Link().FileExists(program)) return;

  const CNarrowString uninstaller = Joined(folder, "uninstallOrv.exe");
  // An old uninstaller is deleted first so the copy puts the program folder's uninstaller in its
  // place.
  if (Link().FileExists(uninstaller)) Link().DeleteFile(uninstaller);
  // If the uninstaller cannot be copied, the uninstall is skipped and Copy follows with nothing
  // parked.
  if (Link().CopyFileToDevice(ProgramPath("uninstallOrv.exe"), uninstaller, nullptr, false) !=
      kCopyDone) {
    return;
  }
  // Stored before any file is parked, so UninstallFailed knows where to return the files.
  previous_folder_ = folder;
  Link().MoveByExtension(folder, "POI", kParking);
  Link().MoveByExtension(folder, "PPI", kParking);
  if (!Link().StartProgram(uninstaller, "patch")) return UninstallFailed();
  SetStep(&CPPCInstallTask::WaitForUninstaller);
}

void CPPCInstallTask::WaitForUninstaller() {
  const CNarrowString old_program = Joined(previous_folder_, "Nuvexa.exe");
  // A program that is already gone counts as uninstalled, unless its absence comes from a lost
  // link.
  if (!Link().FileExists(old_program)) {
    if (Link().LinkFailed()) return ReportMessage(kUnknownErrorMessage);
    return SetStep(&CPPCInstallTask::Copy);
  }
  switch (Link().FileLockState(Joined(previous_folder_, "uninstallOrv.exe"))) {
    case LockState::kLocked:
      return Pause();  // and look again
    case LockState::kLinkLost:
      return ReportMessage(kUnknownErrorMessage);
    case LockState::kFree:
      // The uninstaller has ended; it may have removed the program since the
      // first look.
      if (!Link().FileExists(old_program) && !Link().LinkFailed())
        return SetStep(&CPPCInstallTask::Copy);
      return UninstallFailed();
  }
}

// Undoes Prepare's two moves, taking the parked files from \Temp back to previous_folder_.
void CPPCInstallTask::UninstallFailed() {
  Link().MoveByExtension(kParking, "POI", previous_folder_);
  Link().MoveByExtension(kParking, "PPI", previous_folder_);
  ReportMessage(kUnknownErrorMessage);
}

void CPPCInstallTask::Copy() {
  const CNarrowString card = Link().FindProductCard();
  // Unlike the navigation-device flow, a missing card is an error here even when nothing is
  // patched.
  if (card.IsEmpty()) return ReportMessage(kNoCardMessage);
  const CCopyList list =
      PocketPcCopyList(Settings(), Context().program_folder, InstallFolder(), card, ChosenVoices());
  if (!CopyWithProgress(list)) return;
  // Runs only after a complete copy; a stopped copy leaves the staging folder untouched.
  EmptyStagingFolder(Context().program_folder);
  if (Settings().patch_program) {
    SetStep(&CPPCInstallTask::Restore);
  } else {
    SetStep(&CPPCInstallTask::FinalStep);
  }
}

void CPPCInstallTask::Restore() {
  const CNarrowString install = InstallFolder();
  // The parked files go into the new install folder, which can differ from previous_folder_.
  Link().MoveByExtension(kParking, "POI", install);
  Link().MoveByExtension(kParking, "PPI", install);
  SetStep(&CPPCInstallTask::Shortcut);
}

void CPPCInstallTask::Shortcut() {
  const CNarrowString programs = Link().ProgramsFolder();
  // Without a programs folder there is nowhere to put the shortcut.
  if (programs.IsEmpty()) return ReportMessage(kNoSynchronizationToolMessage);
  const CNarrowString shortcut = Joined(programs, "Orvanta Navigation.lnk");
  if (Link().FileExists(shortcut)) Link().DeleteFile(shortcut);
  // The target is quoted, matching Prepare, which trims quotes off a target it finds.
  CNarrowString target = "\"";
  target += Joined(InstallFolder(), "Nuvexa.exe");
  target += '"';
  if (!Link().CreateShortcut(shortcut, target)) return ReportMessage(kNoSynchronizationToolMessage);
  SetStep(&CPPCInstallTask::StartGpsUtility);
}

void CPPCInstallTask::StartGpsUtility() {
  // The result is ignored: the flow goes on to FinalStep even if the GPS utility does not start.
  Link().StartProgram(Joined(InstallFolder(), "Satquill.exe"), "silent");
  SetStep(&CPPCInstallTask::FinalStep);
}

}  // namespace pelquin
