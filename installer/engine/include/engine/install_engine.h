// The install engine: finds the storage card that carries the product, keeps
// the wizard's answers, runs the wizard as a chain of steps, applies the
// system update, copies and unpacks the product from the card into the
// device, writes PREFS.BIN, makes the start-menu shortcut and the mount-folder
// registry value, starts the GPS utility and updates the boot splash.
//
// Screen steps run their page through the CScreenHost in install mode 0; in
// modes 1 and 2 (and in mode 0 when no host is given) no page is built and
// each step takes its forward branch at once. The engine works through the
// process's file system and device, on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ref_object.h"
#include "core/string.h"
#include "storage/replacement_file.h"
#include "wizard/screen_host.h"
#include "wizard/wizard_settings.h"

namespace fw {

enum InstallMode : int32_t {
  kModeWizard = 0,   // the wizard's pages
  kModeInstall = 1,  // unattended installation ("INSTALL")
  kModePatch = 2,    // unattended patch ("PATCH"): no PREFS.BIN
};

// Set by the system update when it installed something; the program restarts
// the device at its very end when it is set. Cleared by each engine.
bool RebootFlag();
void SetRebootFlag(bool set);

// The card's and the device's places the engine knows.
inline constexpr const char* kResourcePackage = "Kelbrin.rdb";
inline constexpr const char* kSampleName = "TURNRIGHTMIDDLE.SND";
inline constexpr const char* kSpeechSampleName = "TURNRIGHTMIDDLE_TTS.SND";
inline constexpr const char* kPoiFolder = "\\DiskOnChip\\OrvNav_POIs";
inline constexpr const char* kShortcutName = "Orvanta Navigation.lnk";
inline constexpr const char* kMountKey = "Software\\Orvanta\\Navigation";
inline constexpr const char* kMountValue = "SDMountingFolder";

class CInstallEngine {
 public:
  // Fills the folders (creating the missing ones) and finds the card.
  // `host` (borrowed, may be null) runs the pages in mode 0.
  CInstallEngine(InstallMode mode, CScreenHost* host);
  // Drops the process's preferences.
  ~CInstallEngine();
  CInstallEngine(const CInstallEngine&) = delete;
  CInstallEngine& operator=(const CInstallEngine&) = delete;

  // Fills the default settings, then runs the steps from the defaults file
  // to the end (or until the card goes).
  void Run();

  // True iff some top-level folder N (other than one whose path starts with
  // the program-files folder) holds "\N\Kelbrin\Kelbrin.rdb".
  bool CardPresent() const;
  // Copies `source` to `destination` through a temporary file that takes the
  // destination's place only once the whole file arrived. False when the
  // card is gone or any read or write failed; the destination is then as it
  // was.
  bool CopyFile(const CNarrowString& source, const CNarrowString& destination) const;

  InstallMode Mode() const { return mode_; }
  // Whether pages are shown: mode 0 with a host.
  bool ShowsScreens() const { return mode_ == kModeWizard && host_ != nullptr; }
  CWizardSettings& Settings() { return *settings_; }
  // "\<card>\Nuvexa\", empty without a card.
  const CNarrowString& CardDataFolder() const { return card_data_folder_; }
  const CNarrowString& VoicePackagePath() const { return voice_package_path_; }
  const CNarrowString& ProgramFolder() const { return program_folder_; }
  const CNarrowString& ResourcesFolder() const { return resources_folder_; }
  const CNarrowString& SpeechFolder() const { return speech_folder_; }
  const CWideString& ProgramFilesFolder() const { return program_files_wide_; }
  // Empty when the device has no start-menu programs folder.
  const CWideString& ProgramsMenuFolder() const { return programs_menu_; }

  // The steps, in wizard order.
  enum class Step {
    kDefaultsFile,
    kSplash,
    kLanguage,
    kKeyboard,
    kVoiceLanguage,
    kSpeechConfirmation,
    kVoice,
    kDistance,
    kMode,
    kTimeFormat,
    kTime,
    kCardUsage,
    kSystemUpdate,
    kInstall,
    kRebootNotice,
    kLaunch,
    kEnd,
    kRepeat,  // in the branch table: the same step again
  };
  Step CurrentStep() const { return step_; }

 private:
  void FillDefaults();
  // A step runs, then sets step_ to what comes next (or leaves it to run
  // again).
  void RunStep();
  void RunScreenStep();
  void DefaultsFileStep();
  void LanguageNext();
  // The voice-language step's forward work; returns the step that follows.
  Step VoiceLanguageNext();
  void SystemUpdateStep();
  void InstallStep();
  void WritePreferences();
  void MakeShortcut();
  void RegisterMountFolder();
  void PurgePoiFiles();
  void UpdateBootSplash();
  CNarrowString FindCardFolder() const;

  const InstallMode mode_;
  CScreenHost* const host_;
  CNarrowString card_data_folder_;
  CNarrowString voice_package_path_;
  CNarrowString program_folder_;
  CNarrowString resources_folder_;
  CNarrowString speech_folder_;
  CWideString program_files_wide_;
  CNarrowString program_files_;
  CWideString programs_menu_;
  CRef<CWizardSettings> settings_;
  // The folders this run's copies have cleared of what interrupted runs left.
  mutable CFolderSweep copy_sweep_;
  Step step_ = Step::kDefaultsFile;
};

// The folder of the installer program (its path up to the last "\"), where
// the voice sample goes.
CNarrowString InstallerFolder();

}  // namespace fw
