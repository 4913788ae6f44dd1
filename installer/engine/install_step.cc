// The system-update and install steps: the product from the card into the
// device, its preferences, shortcut and registry value, the GPS utility and
// the boot splash.
#include <memory>
#include <vector>

#include "device/device_info.h"
#include "device/device_library.h"
#include "device/shell.h"
#include "engine/install_engine.h"
#include "platform/device.h"
#include "platform/window.h"
#include "prefs/preferences.h"
#include "storage/data_error.h"
#include "storage/file_operations.h"
#include "storage/package_archive.h"
#include "update/system_update.h"

namespace fw {
namespace {

// One thing the install step brings from the card: a package unpacked into a
// folder, or a file copied.
struct InstallItem {
  CNarrowString source;
  CNarrowString destination;
  bool unpack;
};

constexpr int32_t kVolumeRange = 65535;

}  // namespace

// Prepare must run before TotalSteps is read. With zero steps nothing is applied and the reboot
// flag stays as it was. Apply receives a null progress screen when screens are not shown, and the
// reboot flag is set only after Apply returns.
void CInstallEngine::SystemUpdateStep() {
  CSystemUpdate update;
  update.Prepare();
  if (update.TotalSteps() == 0) return;
  std::unique_ptr<CProgressScreen> progress;
  if (ShowsScreens())
    progress = host_->ShowProgress(ProgressId::kSystemUpdate, update.TotalSteps(), *settings_);
  update.Apply(progress.get());
  if (progress) progress->Close();
  SetRebootFlag(true);
}

void CInstallEngine::InstallStep() {
  // Removes the voice test sample that VoiceLanguageNext copied into the installer folder, so it
  // is not left behind after the install.
  DeleteFileIfPresent(InstallerFolder() + "\\" + kSampleName);

  // Short aliases for the card and device folders. A destination that is a folder receives
  // unpacked entries; a destination that is a full path receives a copied file.
  const CNarrowString& s = card_data_folder_;
  const CNarrowString& p = program_folder_;
  const CNarrowString& r = resources_folder_;
  const CNarrowString& v = speech_folder_;
  // Items are handled in this order. Those marked true are packages unpacked into the program
  // folder; the voice package comes from the path chosen by VoiceLanguageNext.
  std::vector<InstallItem> items = {
      {s + "Common.zdb", p, true},
      {voice_package_path_, v + "Speech.zdb", false},
      {s + "Resources.rdb", r + "Resources.rdb", false},
      {s + "GUI3.rdb", r + "GUI3.rdb", false},
      {s + "GUI3Common.rdb", r + "GUI3Common.rdb", false},
      {s + "Sound.zdb", v + "Sound.zdb", false},
      {s + "CBCommon.zdb", r + "CBCommon.zdb", false},
      {s + "CBNav.zdb", r + "CBNav.zdb", false},
      {s + "CBWeather.zdb", r + "CBWeather.zdb", false},
      {s + "CBMyOrv.zdb", r + "CBMyOrv.zdb", false},
      {s + "CBTrafic.zdb", r + "CBTrafic.zdb", false},
      {s + "CBSize1.zdb", r + "CBSize1.zdb", false},
      {s + "Pocket.zdb", p, true},
      {s + "CBSize2.zdb", r + "CBSize2.zdb", false},
      {s + "CBSize4.zdb", r + "CBSize4.zdb", false},
  };
  // RondelPocket is installed only when the card holds it, and the same flag later decides whether
  // Satquill is started.
  const bool rondel = IsFile(s + "RondelPocket.zdb");
  if (rondel) items.push_back({s + "RondelPocket.zdb", p, true});

  // The total starts at 1 for the final advance after the shortcut and registry work. A package
  // adds its entry count, or 0 if it cannot be read, and a copy adds 1 even when its source is
  // missing. Example: Common with 40 entries, Pocket with 10 and the 13 copies give 1+40+10+13 =
  // 64.
  int32_t total = 1;
  for (const InstallItem& item : items) {
    int count = 0;
    total += item.unpack ? (CountArchiveEntries(item.source, &count).ok() ? count : 0) : 1;
  }
  std::unique_ptr<CProgressScreen> progress;
  if (ShowsScreens()) progress = host_->ShowProgress(ProgressId::kInstall, total, *settings_);
  // Does nothing when no progress screen is shown.
  auto advance = [&] {
    if (progress) progress->Advance(1);
  };

  // Patch mode keeps the device's existing preferences.
  if (mode_ != kModePatch) WritePreferences();

  for (const InstallItem& item : items) {
    // If the card is removed, the remaining items are skipped, but the shortcut, registry and
    // splash steps still run.
    if (!CardPresent()) break;
    if (item.unpack) {
      CRef<CPackageArchive> package = MakeRef<CPackageArchive>();
      if (!package->Open(item.source).ok()) continue;  // missing or unreadable: skipped
      // Every entry advances the bar, even one skipped for an unsafe name, so the count matches
      // the total computed above.
      for (int i = 0; i < package->EntryCount(); ++i) {
        // An entry that cannot be written (a full disk, the card gone) or
        // whose name would leave the folder is left out; damaged data ends
        // the program.
        if (CPackageArchive::IsSafeEntryName(package->EntryName(i))) {
          (void)OkUnlessDamaged(package->ExtractByIndexKeepingSubfolders(i, item.destination));
        }
        advance();
      }
    } else {
      // A missing source copies nothing but still advances once, matching the 1 it added to the
      // total.
      if (IsFile(item.source)) CopyFile(item.source, item.destination);
      advance();
    }
  }

  MakeShortcut();
  RegisterMountFolder();
  const int32_t model = DeviceModelNumber();
  // Only device models 1 to 3 have their POI folder emptied.
  if (model >= 1 && model <= 3) PurgePoiFiles();
  if (rondel) StartProgram(program_files_wide_ + u"\\Orvanta\\Navigation\\Satquill.exe", u"silent");
  // This final advance uses the 1 that the total started with; the screen is closed before the
  // splash update.
  if (progress) {
    progress->Advance(1);
    progress->Close();
    progress.reset();
  }
  UpdateBootSplash();
}

void CInstallEngine::WritePreferences() {
  CRef<CPreferences> prefs = Preferences();
  const CWizardSettings& k = *settings_;
  prefs->SetTimeFormat(k.Get(kKeyTimeFormat));
  prefs->SetInterfaceLanguage(k.Get(kKeyLanguage));
  prefs->SetKeyboardLayout(k.Get(kKeyKeyboard));
  prefs->SetText2("UND");
  // Any distance-unit setting other than 1 is stored as 0.
  prefs->SetDistanceUnit(k.Get(kKeyDistanceUnit) == 1 ? 1 : 0);
  prefs->SetVoiceLanguage(k.Get(kKeyVoiceLanguage));
  if (k.Get(kKeyUnused8) == 0) prefs->SetValuesAB(1, 2);
  // The setting is inverted: a stored 0 turns voice guidance on (1).
  prefs->SetVoiceGuidance(k.Get(kKeyVoiceGuidance) == 0 ? 1 : 0);
  // Scales the 0..65535 setting to a percentage using 64-bit arithmetic; for example, 65535 gives
  // 100 and 32767 gives 49, since the division truncates.
  prefs->SetVolumePercent(static_cast<int32_t>(int64_t{k.Get(kKeyVolume)} * 100 / kVolumeRange));
  prefs->SetModeFlag(k.Get(kKeyMode) == 1 ? 1 : 0);
  bool wrote = false;
  // A PREFS.BIN that cannot be written leaves the navigation software its
  // own defaults; the install goes on.
  (void)prefs->Save(program_folder_ + "PREFS.BIN", false, &wrote);
}

// Without a programs-menu folder no shortcut is made. An existing shortcut is deleted first so the
// new file replaces it.
void CInstallEngine::MakeShortcut() {
  if (programs_menu_.IsEmpty()) return;
  const CWideString shortcut = programs_menu_ + NarrowToWide(kShortcutName);
  // The target is wrapped in quotes because the program-files path may contain spaces.
  const CWideString target = u"\"" + program_files_wide_ + u"\\Orvanta\\Navigation\\Nuvexa.exe\"";
  DeleteFileIfPresent(WideToNarrow(shortcut));
  CreateShortcutFile(shortcut, target);
}

void CInstallEngine::RegisterMountFolder() {
  platform::Device* device = platform::CurrentDevice();
  if (device == nullptr) return;
  // "\Storage Card\Kelbrin\Kelbrin.exe" gives "Storage Card".
  std::u16string text(NarrowToWide(ProgramPath()).View());
  // A path without a leading backslash still yields its first component.
  if (!text.empty() && text[0] == u'\\') text.erase(0, 1);
  const size_t separator = text.find(u'\\');
  // A path with no further separator keeps the whole remaining text as the value.
  if (separator != std::u16string::npos) text.resize(separator);
  const std::u16string key(NarrowToWide(kMountKey).View());
  platform::Registry& registry = device->registry();
  // Registry failures are not the install's: the value is simply missing.
  if (registry.CreateKey(platform::RegistryRoot::kLocalMachine, key).ok()) {
    static_cast<void>(registry.SetValue(platform::RegistryRoot::kLocalMachine, key,
                                        NarrowToWide(kMountValue).View(),
                                        platform::RegistryValue::String(text)));
  }
}

void CInstallEngine::PurgePoiFiles() {
  const CNarrowString folder = CNarrowString(kPoiFolder) + "\\";
  // Deletes every name listed in the folder, each joined to the folder with a backslash.
  for (const CNarrowString& name : ListFileNames(folder, "*")) DeleteFile(folder + name);
}

void CInstallEngine::UpdateBootSplash() {
  CDeviceLibrary library("\\Windows\\EXTERNAPI.DLL");
  const auto update = library.Function<UpdateSplashScreenFunction>("UpdateSplashScreen");
  // A device library without UpdateSplashScreen leaves the boot splash unchanged.
  if (update == nullptr) return;
  const int32_t width = platform::ScreenWidth();
  const int32_t height = platform::ScreenHeight();
  CNarrowString picture;
  // Only 320x240 and 480x272 screens have a picture; other sizes, or a missing bitmap, change
  // nothing.
  if (width == 320 && height == 240) picture = InstallerFolder() + "\\PNDUserSplashScreen.bmp";
  if (width == 480 && height == 272) picture = InstallerFolder() + "\\UnitK3_UserSplashScreen.bmp";
  if (picture.IsEmpty() || !IsFile(picture)) return;
  const CWideString wide = NarrowToWide(picture);
  update(wide.Text(), 0);
}

}  // namespace fw
