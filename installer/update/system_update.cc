/*
 * Picks and installs the device components of an update package and, separately, newer
 * demonstration data. Prepare unpacks the package into the work folder and keeps each component
 * folder whose version file beats the version stored under its registry key. It also reads the
 * demonstration version in a scratch folder and sums the progress steps. Apply then copies new and
 * replaced files and runs each component's cab, writing a component's version only when every step
 * for it succeeded. After any component, the replacement program is installed and run, and the
 * versions are written again. Prepare must come before Apply; the destructor removes the work
 * folder.
 */
#include "update/system_update.h"

#include "device/device_info.h"
#include "device/shell.h"
#include "platform/device.h"
#include "storage/data_error.h"
#include "storage/file_operations.h"
#include "storage/package_archive.h"

namespace fw {
namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

// The demonstration data's version file is looked at here, never beside
// anything else, and the folder goes again at once.
constexpr const char* kDemoScratchFolder = "\\DiskOnChip\\Kelbrin_demo_check\\";
constexpr const char* kWindowsFolder = "\\Windows\\";
constexpr const char* kReplacementProgram = "Pravex.exe";
constexpr const char* kCabInstaller = "\\Windows\\wceload.exe";

platform::Registry* Registry() {
  platform::Device* device = platform::CurrentDevice();
  return device ? &device->registry() : nullptr;
}

// The registry key of one component: the components key, a backslash, then the upper-cased name
// that Scan gives it.
std::u16string ComponentKey(const CWideString& name) {
  return std::u16string(NarrowToWide(kComponentsKey).View()) + u"\\" + std::u16string(name.View());
}

// Drops the last character, so `folder` must be non-empty and end with its separator.
CNarrowString WithoutTrailingSeparator(const CNarrowString& folder) {
  return folder.Substring(0, folder.Length() - 1);
}

CNarrowString ComponentFolder(const CUpdateEntry& entry) {
  return CNarrowString(kUpdateWorkFolder) + WideToNarrow(entry.name) + "\\";
}

void Advance(CProgressScreen* progress) {
  if (progress) progress->Advance(1);
}

// Empties and makes `folder` (ending with a separator) again.
bool FreshFolder(const CNarrowString& folder) {
  // Deleting first leaves no file of an earlier run behind; the result returned is that of the
  // creation alone.
  if (IsFolder(folder)) DeleteFolderTree(folder);
  return CreateFolder(WithoutTrailingSeparator(folder));
}

// The upper-cased first folder of an entry name; empty for a name without
// a folder.
std::u16string FirstFolder(const CNarrowString& name) {
  // e.g. "alpha\new\n.dll" gives "ALPHA", matching the upper-cased names Scan stores, so
  // incomplete_ can be looked up by entry name.
  const std::string_view v = name.View();
  const size_t separator = v.find_first_of("\\/");
  if (separator == std::string_view::npos) return {};
  CWideString first = NarrowToWide(name.Substring(0, static_cast<int>(separator)));
  first.ToUpper();
  return std::u16string(first.View());
}

}  // namespace

// Removes whatever Prepare unpacked, whether or not Apply ran.
CSystemUpdate::~CSystemUpdate() {
  if (IsFolder(kUpdateWorkFolder)) DeleteFolderTree(kUpdateWorkFolder);
}

void CSystemUpdate::Prepare() {
  prepared_ = true;
  model_ = DeviceModelNumber();
  // Without a package no component is scanned, and only the demonstration data can add steps.
  if (IsFile(kUpdatePackagePath)) {
    FreshFolder(kUpdateWorkFolder);
    CRef<CPackageArchive> package = MakeRef<CPackageArchive>();
    if (package->Open(kUpdatePackagePath).ok()) {
      for (int i = 0; i < package->EntryCount(); ++i) {
        // A name that would leave the work folder is left out, and so is
        // the component it names.
        if (!CPackageArchive::IsSafeEntryName(package->EntryName(i)) ||
            !OkUnlessDamaged(package->ExtractByIndexKeepingSubfolders(i, kUpdateWorkFolder))) {
          // A failed or refused entry with no folder adds the empty name, which no scanned
          // component has.
          incomplete_.insert(FirstFolder(package->EntryName(i)));
        }
      }
    }
    package.reset();
    // Scan reads the folders just unpacked.
    Scan();
    // Five steps per component, one for each Advance of Apply's first loop.
    total_steps_ = 5 * static_cast<int32_t>(entries_.size());
  }
  CheckDemoData();
  if (demo_needed_) {
    int count = 0;
    (void)CountArchiveEntries(kDemoPackagePath, &count);
    // One step per demonstration entry, as InstallDemoData advances once per entry; a failed count
    // adds nothing.
    total_steps_ += count;
  }
}

void CSystemUpdate::Scan() {
  entries_.clear();
  std::vector<CFolderEntry> listed;
  ListFolder(WithoutTrailingSeparator(kUpdateWorkFolder), &listed);
  for (const CFolderEntry& e : listed) {
    // Only folders are components; loose files such as the replacement program are passed over.
    if (!(e.attributes & kFileAttributeDirectory)) continue;
    CUpdateEntry entry;
    entry.name = NarrowToWide(e.name);
    entry.name.ToUpper();
    const std::u16string_view name = entry.name.View();
    if (name == u"." || name == u"..") continue;
    // The name goes into the cab installer's quoted command line.
    if (name.find(u'"') != std::u16string_view::npos) continue;
    CVersionInfo info;
    // A folder without a readable version file is not a component.
    if (!ReadVersionFile(ComponentFolder(entry) + "version.txt", &info)) continue;
    entry.model_list = info.model_list;
    entry.version = info.version;
    if (NeedsUpdate(entry)) entries_.push_back(entry);
  }
}

// A component without a key is installed when the model is listed; with a key but no readable
// number, always; otherwise only when newer and listed. e.g. stored 2 and package 2: not
// installed.
bool CSystemUpdate::NeedsUpdate(const CUpdateEntry& entry) const {
  platform::Registry* registry = Registry();
  const std::u16string key = ComponentKey(entry.name);
  if (registry == nullptr || !registry->KeyExists(RegistryRoot::kLocalMachine, key))
    return ModelIsListed(entry);
  uint32_t stored = 0;
  const platform::Result<RegistryValue> value =
      registry->GetValue(RegistryRoot::kLocalMachine, key, NarrowToWide(kVersionValue).View());
  // A key without a number is installed whatever its model list says.
  if (!value.ok() || !value->AsDword(&stored)) return true;
  return stored < entry.version && ModelIsListed(entry);
}

void CSystemUpdate::CheckDemoData() {
  demo_needed_ = false;
  if (!IsFile(kDemoPackagePath)) return;
  const CNarrowString scratch = kDemoScratchFolder;
  if (FreshFolder(scratch) &&
      OkUnlessDamaged(
          ExtractOneEntry(kDemoPackagePath, WithoutTrailingSeparator(scratch), "version.txt"))) {
    CVersionInfo info;
    if (ReadVersionFile(scratch + "version.txt", &info)) {
      demo_entry_.name = NarrowToWide(kDemoEntryName);
      demo_entry_.model_list = info.model_list;
      demo_entry_.version = info.version;
      demo_needed_ = NeedsUpdate(demo_entry_);
    }
  }
  // Runs whether or not extraction or reading succeeded, so no scratch folder stays behind.
  if (IsFolder(scratch)) DeleteFolderTree(scratch);
}

void CSystemUpdate::Apply(CProgressScreen* progress) {
  // One flag per entry, set only when all its operations and the version write succeeded.
  installed_.assign(entries_.size(), false);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CUpdateEntry& entry = entries_[i];
    // Every operation runs whatever the others did; only the version waits
    // for all of them.
    bool ok = incomplete_.count(std::u16string(entry.name.View())) == 0;
    // A component with an entry that did not unpack starts as failed.
    Advance(progress);
    // The call comes before `&& ok`, so short-circuiting never skips it.
    ok = InstallNewFiles(entry) && ok;
    Advance(progress);
    ok = InstallReplacedFiles(entry) && ok;
    Advance(progress);
    ok = InstallCab(entry) && ok;
    Advance(progress);
    // WriteVersion runs only when `ok`, so a failed component keeps no version and the next run's
    // Scan picks it again.
    installed_[i] = ok && WriteVersion(entry);
    Advance(progress);
  }
  // Demonstration data needs no replacement program, so it gets its version here at once.
  if (demo_needed_ && InstallDemoData(progress)) WriteVersion(demo_entry_);
  // The replacement program runs only when at least one component was chosen.
  if (!entries_.empty()) {
    InstallReplacementProgram();
    for (size_t i = 0; i < entries_.size(); ++i) {
      // The versions of installed components are written again after the program has run; the
      // program's own result is not used.
      if (installed_[i]) WriteVersion(entries_[i]);
      Advance(progress);
    }
  }
}

bool CSystemUpdate::InstallNewFiles(const CUpdateEntry& entry) {
  const CNarrowString folder = ComponentFolder(entry) + "new\\";
  // A component without a "new" folder has nothing to copy and counts as success.
  if (!IsFolder(folder)) return true;
  bool ok = true;
  for (const CNarrowString& name : ListFileNames(folder, "*")) {
    // One failed copy marks the component failed, but the remaining files still copy.
    ok = CopyFile(folder + name, CNarrowString(kWindowsFolder) + name, false) && ok;
  }
  return ok;
}

bool CSystemUpdate::InstallReplacedFiles(const CUpdateEntry& entry) {
  const CNarrowString folder = ComponentFolder(entry) + "overwrite\\";
  if (!IsFolder(folder)) return true;
  platform::Registry* registry = Registry();
  const std::u16string key(NarrowToWide(kPendingReplacementsKey).View());
  bool ok = true;
  for (const CNarrowString& name : ListFileNames(folder, "*")) {
    // The target itself stays in place; the copy waits beside it under a "new_" prefix.
    const CNarrowString placed = CNarrowString(kWindowsFolder) + "new_" + name;
    // A file that did not copy gets no pending entry.
    if (!CopyFile(folder + name, placed, false)) {
      ok = false;
      continue;
    }
    // The replacement program puts each "new_" file in the place of its
    // target when it runs.
    const CWideString target = NarrowToWide(CNarrowString(kWindowsFolder) + name);
    // The value's name is the placed copy's path and its data the target's path, e.g.
    // \Windows\new_o.dll holding \Windows\o.dll.
    ok = registry != nullptr && registry->CreateKey(RegistryRoot::kLocalMachine, key).ok() &&
         registry
             ->SetValue(RegistryRoot::kLocalMachine, key, NarrowToWide(placed).View(),
                        RegistryValue::String(target.View()))
             .ok() &&
         ok;
  }
  return ok;
}

bool CSystemUpdate::InstallCab(const CUpdateEntry& entry) {
  // The cab is named after the component's upper-cased name, e.g. ALPHA\ALPHA.cab.
  const CNarrowString cab = ComponentFolder(entry) + WideToNarrow(entry.name) + ".cab";
  if (!IsFile(cab)) return true;
  // A quote would end the quoted path of the command line early.
  if (cab.Find('"') >= 0) return false;
  int32_t code = 0;
  // Success needs both a started program and exit code 0.
  return RunProgramAndWait(NarrowToWide(kCabInstaller),
                           NarrowToWide(CNarrowString("/noaskdest /noui \"") + cab + "\""),
                           &code) &&
         code == 0;
}

bool CSystemUpdate::WriteVersion(const CUpdateEntry& entry) {
  platform::Registry* registry = Registry();
  const std::u16string key = ComponentKey(entry.name);
  return registry != nullptr && registry->CreateKey(RegistryRoot::kLocalMachine, key).ok() &&
         registry
             ->SetValue(RegistryRoot::kLocalMachine, key, NarrowToWide(kVersionValue).View(),
                        RegistryValue::Dword(entry.version))
             .ok();
}

bool CSystemUpdate::InstallDemoData(CProgressScreen* progress) {
  // Emptied first, so files of older data go; entries then arrive under their package subfolders.
  bool ok = FreshFolder(kDemoFolder);
  CRef<CPackageArchive> package = MakeRef<CPackageArchive>();
  // The demonstration folder stays emptied when the package does not open.
  if (!package->Open(kDemoPackagePath).ok()) return false;
  // An unsafe name is never extracted, but it still fails the data and still advances the bar.
  for (int i = 0; i < package->EntryCount(); ++i) {
    ok = CPackageArchive::IsSafeEntryName(package->EntryName(i)) &&
         OkUnlessDamaged(package->ExtractByIndexKeepingSubfolders(i, kDemoFolder)) && ok;
    Advance(progress);
  }
  return ok;
}

bool CSystemUpdate::InstallReplacementProgram() {
  const CNarrowString installed = CNarrowString(kWindowsFolder) + kReplacementProgram;
  // A copy that failed may have left part of a program behind: only a whole
  // copy is run.
  if (!CopyFile(CNarrowString(kUpdateWorkFolder) + kReplacementProgram, installed, false))
    return false;
  // The exit code is not looked at; only whether the program ran is returned.
  int32_t code = 0;
  return RunProgramAndWait(NarrowToWide(installed), CWideString(), &code);
}

}  // namespace fw
