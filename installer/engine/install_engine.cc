/*
 * Drives the installer as a state machine over CInstallEngine::Step. The constructor fixes the
 * device folders, creating any that are missing, and locates the card. Run fills the default
 * settings, then calls RunStep again and again until a step sets kEnd or the card can no longer be
 * found. The defaults-file, system-update and install steps are fixed links in the chain. Every
 * other step is looked up in kScreenSteps, which gives the page it shows and where each page
 * result leads. A process-wide flag records whether a restart is wanted, and each new engine
 * clears it.
 */
#include "engine/install_engine.h"

#include <cstdio>

#include "device/shell.h"
#include "device/system_settings.h"
#include "localisation/language_manager.h"
#include "prefs/preferences.h"
#include "storage/file_operations.h"

namespace fw {
namespace {

using Step = CInstallEngine::Step;

// Cleared by each engine's constructor and read by the install step to choose between the reboot
// notice and the launch page.
bool g_reboot = false;

// What a screen step shows and where each result leads (key 1 = 0 previous,
// 1 cancel, 2 next, 3 confirm). `forward` is where the step goes when no page
// is shown.
struct ScreenStep {
  Step step;
  ScreenId screen;
  // Indexed by the page result 0 to 3; kRepeat keeps the same step, so its page is shown again,
  // and kEnd ends the wizard.
  Step on_result[4];
  Step forward;
};

constexpr Step kEnd = Step::kEnd;
constexpr Step kRepeat = Step::kRepeat;

// The language and voice-language steps do their forward work before the
// step named here (the voice-language step chooses its own next step).
constexpr ScreenStep kScreenSteps[] = {
    {Step::kSplash, ScreenId::kSplash, {kRepeat, kEnd, Step::kLanguage, kRepeat}, Step::kLanguage},
    {Step::kLanguage,
     ScreenId::kLanguage,
     {kRepeat, kEnd, Step::kKeyboard, kRepeat},
     Step::kKeyboard},
    {Step::kKeyboard,
     ScreenId::kKeyboard,
     {Step::kLanguage, kEnd, Step::kVoiceLanguage, kRepeat},
     Step::kVoiceLanguage},
    {Step::kVoiceLanguage,
     ScreenId::kVoiceLanguage,
     {Step::kKeyboard, kEnd, Step::kVoice, kRepeat},
     Step::kVoice},
    {Step::kSpeechConfirmation,
     ScreenId::kSpeechConfirmation,
     {Step::kVoiceLanguage, kEnd, Step::kVoice, kRepeat},
     Step::kVoice},
    {Step::kVoice,
     ScreenId::kVoice,
     {Step::kVoiceLanguage, kEnd, Step::kDistance, kRepeat},
     Step::kDistance},
    {Step::kDistance, ScreenId::kDistance, {Step::kVoice, kEnd, Step::kMode, kRepeat}, Step::kMode},
    {Step::kMode,
     ScreenId::kMode,
     {Step::kDistance, kEnd, Step::kTimeFormat, kRepeat},
     Step::kTimeFormat},
    {Step::kTimeFormat,
     ScreenId::kTimeFormat,
     {Step::kMode, kEnd, Step::kTime, kRepeat},
     Step::kTime},
    {Step::kTime,
     ScreenId::kTime,
     {Step::kTimeFormat, kRepeat, Step::kCardUsage, kRepeat},
     Step::kCardUsage},
    {Step::kCardUsage,
     ScreenId::kCardUsage,
     {Step::kTime, kEnd, kRepeat, Step::kSystemUpdate},
     Step::kSystemUpdate},
    {Step::kRebootNotice, ScreenId::kRebootNotice, {kRepeat, kEnd, kEnd, kRepeat}, kEnd},
    {Step::kLaunch, ScreenId::kLaunch, {kRepeat, kEnd, kRepeat, kEnd}, kEnd},
};

// A linear search; the steps without a row (defaults file, system update, install, end, repeat)
// are handled in RunStep and never come here.
const ScreenStep* FindScreenStep(Step step) {
  for (const ScreenStep& s : kScreenSteps) {
    if (s.step == step) return &s;
  }
  return nullptr;
}

// The interface languages that have a speech-synthesis voice.
bool HasSpeechVoice(int32_t language) {
  // A language without a case here never gets the speech bit in LanguageNext.
  switch (language) {
    case 2:
    case 15:
    case 6:
    case 1:
    case 3:
    case 5:
    case 4:
      return true;
    default:
      return false;
  }
}

// Does nothing when no language manager is current.
void SelectInterfaceLanguage(int32_t language) {
  if (CLanguageManager* languages = CLanguageManager::Current())
    languages->SelectLanguage(language);
}

// Volume units 0-65535 at 80 %.
constexpr int32_t kDefaultVolume = 65535 * 80 / 100;

}  // namespace

bool RebootFlag() { return g_reboot; }
void SetRebootFlag(bool set) { g_reboot = set; }

CNarrowString InstallerFolder() { return FolderPart(ProgramPath()); }

CInstallEngine::CInstallEngine(InstallMode mode, CScreenHost* host)
    : mode_(mode), host_(host), settings_(MakeRef<CWizardSettings>()) {
  // Clearing the flag here makes it reflect only this engine's system update.
  g_reboot = false;
  // Falls back to a fixed program-files path when the shell does not report one.
  if (!GetShellFolder(kShellFolderProgramFiles, &program_files_wide_))
    program_files_wide_ = u"\\Program Files";
  program_files_ = WideToNarrow(program_files_wide_);
  // Folder creation failures show later, when nothing can be written there.
  CreateFolder(program_files_ + "\\Orvanta");
  program_folder_ = program_files_ + "\\Orvanta\\Navigation";
  CreateFolder(program_folder_);
  // Each folder keeps a trailing backslash once created, so file names are appended directly, as
  // in program_folder_ + "DEFAULT.BIN".
  program_folder_ += "\\";
  resources_folder_ = program_files_ + "\\Orvanta\\Navigation\\resources";
  CreateFolder(resources_folder_);
  resources_folder_ += "\\";
  speech_folder_ = "\\DiskOnChip\\Speech";
  CreateFolder(speech_folder_);
  speech_folder_ += "\\";
  // Left empty when the shell has no programs folder; callers read empty as no such folder.
  if (GetShellFolder(kShellFolderPrograms, &programs_menu_)) programs_menu_ += u"\\";
  const CNarrowString card = FindCardFolder();
  // For a card folder named "Storage Card" this gives "\Storage Card\" plus the data folder; with
  // no card it stays empty, so later card paths lack a folder.
  if (!card.IsEmpty()) card_data_folder_ = CNarrowString("\\") + card + "\\Nuvexa\\";
}

// The preferences belong to the process, so dropping them here lets the next engine start from a
// fresh load.
CInstallEngine::~CInstallEngine() { DropPreferences(); }

// Every setting must hold a value before the first step reads it; the result starts as cancel.
void CInstallEngine::FillDefaults() {
  CWizardSettings& s = *settings_;
  s.Set(kKeyLanguage, 2);
  s.Set(kKeyKeyboard, 0);
  s.Set(kKeyVoiceLanguage, 2);
  s.Set(kKeyVoiceGuidance, 0);
  s.Set(kKeyDistanceUnit, 0);
  s.Set(kKeyMode, 0);
  s.Set(kKeyUnused8, 0);
  const LocalTimeRecord now = GetLocalTime(0);
  s.Set(kKeyHour, now.hour);
  s.Set(kKeyMinute, now.minute);
  s.Set(kKeyVolume, kDefaultVolume);
  s.Set(kKeyTimeFormat, 0);
  s.Set(kKeyUnused34, 0);
  SetBacklight(100);
  // In the order of their presence keys.
  for (int32_t key = kKeyFirstVoicePackage; key <= kKeyLastVoicePackage; ++key) {
    for (int i = 0; i < kVoicePackageCount; ++i) {
      const VoicePackage& p = VoicePackages()[i];
      if (p.presence_key == key) s.Set(key, IsFile(card_data_folder_ + p.file) ? 1 : 0);
    }
  }
  // The speech-voice keys are all marked present together, and only when the speech folder exists.
  if (SpeechFolderPresent()) {
    for (int32_t key = kKeyFirstSpeechVoice; key <= kKeyLastSpeechVoice; ++key) s.Set(key, 1);
  }
  s.Set(kKeyResult, kResultCancel);
}

void CInstallEngine::Run() {
  FillDefaults();
  // Without a host, wizard mode still installs by taking each step's forward branch, after this
  // notice.
  if (mode_ == kModeWizard && host_ == nullptr) {
    std::fprintf(stderr, "kelbrin: this build has no wizard pages; installing without them\n");
  }
  step_ = Step::kDefaultsFile;
  for (;;) {
    // Resetting the result before each step means a page that sets none counts as cancel, which
    // ends the wizard on most pages and repeats the time page.
    settings_->Set(kKeyResult, kResultCancel);
    RunStep();
    if (step_ == Step::kEnd) return;
    // The card is checked only between steps, so a step under way is never cut short here; the
    // next boundary ends the run.
    if (!CardPresent()) {
      step_ = Step::kEnd;
      return;
    }
  }
}

// Fixed links: the defaults file always leads to the splash and the update to the install, and the
// install leads to the reboot notice when the update asked for a restart, otherwise to the launch
// page. RunScreenStep never stores kRepeat; both kRepeat and kEnd end the run.
void CInstallEngine::RunStep() {
  switch (step_) {
    case Step::kDefaultsFile:
      DefaultsFileStep();
      step_ = Step::kSplash;
      return;
    case Step::kSystemUpdate:
      SystemUpdateStep();
      step_ = Step::kInstall;
      return;
    case Step::kInstall:
      InstallStep();
      step_ = RebootFlag() ? Step::kRebootNotice : Step::kLaunch;
      return;
    case Step::kEnd:
    case Step::kRepeat:
      step_ = Step::kEnd;
      return;
    default:
      RunScreenStep();
      return;
  }
}

void CInstallEngine::RunScreenStep() {
  const ScreenStep* s = FindScreenStep(step_);
  // Without pages the forward branch counts as a "next" result, so the language steps still do
  // their forward work.
  Step next = s->forward;
  bool took_next = true;
  if (ShowsScreens()) {
    host_->RunScreen(s->screen, *settings_);
    const int32_t result = settings_->Get(kKeyResult);
    // A result no page gives ends the wizard rather than looping.
    next = result >= 0 && result <= 3 ? s->on_result[result] : kEnd;
    // Only the "next" result triggers the forward work below; previous, cancel and confirm skip
    // it.
    took_next = result == kResultNext;
  }
  if (took_next && step_ == Step::kLanguage) LanguageNext();
  // The table's choice is replaced here; kSpeechConfirmation is no target in kScreenSteps, so only
  // this return can lead to it.
  if (took_next && step_ == Step::kVoiceLanguage) next = VoiceLanguageNext();
  // Keeping step_ on kRepeat shows the same page again.
  if (next != kRepeat) step_ = next;
}

void CInstallEngine::DefaultsFileStep() {
  CRef<CPreferences> prefs = Preferences();
  // A missing or unreadable file leaves the built-in defaults.
  (void)prefs->Load(program_folder_ + "DEFAULT.BIN");
  // The file's language only selects the interface language; kKeyLanguage keeps its built-in
  // default, and only the keyboard layout reaches the settings.
  SelectInterfaceLanguage(prefs->general.Get().interface_language);
  settings_->Set(kKeyKeyboard, prefs->general.Get().keyboard_layout);
}

void CInstallEngine::LanguageNext() {
  // Outside wizard mode the language answer is ignored and language 2 is used.
  const int32_t language = mode_ == kModeWizard ? settings_->Get(kKeyLanguage) : 2;
  SelectInterfaceLanguage(language);
  int32_t voice = language;
  // With the speech folder present, language 2, which HasSpeechVoice lists, becomes 2 |
  // kSpeechBit; an unlisted language is stored as is.
  if (SpeechFolderPresent() && HasSpeechVoice(language)) voice |= kSpeechBit;
  settings_->Set(kKeyVoiceLanguage, voice);
}

}  // namespace fw
