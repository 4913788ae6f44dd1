#include "pelquin/pnd_install_task.h"

#include "pelquin/config_files.h"
#include "pelquin/form_layouts.h"

namespace pelquin {

CPNDInstallTask::CPNDInstallTask(const TaskSettings& settings, TaskContext& context,
                                 CDeviceLink& link)
    : CLinkedTask(settings, context, kExitNavigationDeviceDone, link) {
  SetAfterConnect(&CPNDInstallTask::Copy);
}

void CPNDInstallTask::Start() { SetStep(&CPNDInstallTask::ConnectStep); }

void CPNDInstallTask::Copy() {
  const TaskSettings& settings = Settings();
  const bool copies = settings.patch_program || settings.patch_pois || settings.patch_maps;
  const fw::CNarrowString card = Link().FindProductCard();
  // The device root is no place for the card's content: the installer on
  // the device never looks there.
  if (card.IsEmpty() && copies) return ReportMessage(kNoCardMessage);
  const CCopyList list = card.IsEmpty()
                             ? CCopyList()
                             : NavigationDeviceCopyList(settings, Context().program_folder, card,
                                                        ReadMapCoverage(Context().program_folder));
  if (!CopyWithProgress(list)) return;
  EmptyStagingFolder(Context().program_folder);
  if (settings.patch_program) {
    SetStep(&CPNDInstallTask::Patch);
  } else {
    SetStep(&CPNDInstallTask::FinalStep);
  }
}

void CPNDInstallTask::Patch() {
  const fw::CNarrowString card = Link().FindProductCard();
  if (card.IsEmpty()) return ReportMessage(kUnknownErrorMessage);
  installer_ = card;
  installer_ += "\\Kelbrin\\Kelbrin.exe";
  // A program that did not start is not waited for.
  if (!Link().StartProgram(installer_, "/PATCH")) return ReportMessage(kUnknownErrorMessage);
  SetStep(&CPNDInstallTask::WaitForInstaller);
}

void CPNDInstallTask::WaitForInstaller() {
  switch (Link().FileLockState(installer_)) {
    case LockState::kLocked:
      return Pause();  // and look again
    case LockState::kFree:
      return SetStep(&CPNDInstallTask::FinalStep);
    case LockState::kLinkLost:
      // The installer's end cannot be seen any more.
      return ReportMessage(kUnknownErrorMessage);
  }
}

}  // namespace pelquin
