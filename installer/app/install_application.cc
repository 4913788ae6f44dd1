/*
 * Sets up and tears down the installer process around one run of the install engine. RunInstaller
 * first checks for a running navigation window; if there is one, it brings that window to the
 * front and stops. Otherwise it starts the memory system, builds a CInstallApplication from the
 * command-line switches and calls Run. Run calls Initialise and, only when that succeeds, Process
 * and Finish. Initialise starts the optional sound mixer, installs the error handler, loads the
 * packed resources and creates the main window; Process runs the engine; Finish undoes the setup
 * in reverse. Once the application is destroyed, the process-wide cleanups run, and the device
 * restarts if the engine set the reboot flag.
 */
#include "app/install_application.h"

#include "core/block_memory.h"
#include "core/error.h"
#include "core/key_value_list.h"
#include "device/device_info.h"
#include "device/system_settings.h"
#include "engine/install_engine.h"
#include "localisation/language_ids.h"
#include "platform/device.h"
#include "platform/window_table.h"
#include "prefs/preferences.h"
#include "storage/file_operations.h"
#include "storage/switches.h"

namespace fw {
namespace {

// Cuts the switches from the whole line on every call and matches the key exactly, so a switch
// spelt in another case does not count.
bool HasSwitch(const CNarrowString& command_line, const char* name) {
  return CutSwitches(command_line)->HasKey(name);
}

// The resource loader's cache for the packed resource database.
constexpr uint64_t kResourceCacheBytes = 0x100000;

}  // namespace

// INSTALL is tested before PATCH, so "/PATCH /INSTALL" gives kModeInstall; a line with neither
// switch, including "/version", runs the wizard.
InstallMode ModeFromSwitches(const CNarrowString& command_line) {
  CRef<CKeyValueList> switches = CutSwitches(command_line);
  if (switches->HasKey("INSTALL")) return kModeInstall;
  if (switches->HasKey("PATCH")) return kModePatch;
  return kModeWizard;
}

bool CApplication::Run() {
  const bool initialised = Initialise();
  if (initialised) {
    Process();
    Finish();
  }
  return initialised;
}

bool CApplication::Initialise() {
  InstallErrorHandler(&ApplicationErrorHandler);
  return true;
}

void CApplication::Finish() { InstallErrorHandler(nullptr); }

CInstallApplication::CInstallApplication(InstallMode mode, const CNarrowString& command_line,
                                         WizardFront front)
    : mode_(mode), command_line_(command_line), front_(std::move(front)) {}

CInstallApplication::~CInstallApplication() = default;

// The mixer starts before anything can fail, so the failing return below must destroy it itself.
// Run calls Finish only after a successful Initialise, so that path also removes the error handler
// the base class installed.
bool CInstallApplication::Initialise() {
  if (front_.create_mixer) front_.create_mixer();
  CApplication::Initialise();
  // Common controls and COM need nothing on this system.
  const CNarrowString base = FolderPart(ProgramPath());
  resources_ = MakeRef<CResourceLoader>();
  if (!resources_
           ->Load(base, kResourcePackage, kResourceCacheBytes, ShippedLanguageFiles(),
                  "klb_PND.skn", Preferences()->general.Get().interface_language)
           .ok()) {
    resources_.reset();
    InstallErrorHandler(nullptr);
    if (front_.destroy_mixer) front_.destroy_mixer();
    return false;
  }
  window_ = MakeRef<CMainWindow>();
  window_->Create(platform::kNoWindow);
  // A patch keeps the points of interest, so only the install and wizard modes delete these two
  // files before the engine runs.
  if (!HasSwitch(command_line_, "PATCH")) {
    DeleteFileIfPresent("\\DiskOnChip\\OrvNav_POIs\\PPOIS.PPI");
    DeleteFileIfPresent("\\DiskOnChip\\OrvNav_POIs\\PPOIS.PPS");
  }
  return true;
}

void CInstallApplication::Process() {
  if (mode_ == kModeWizard) {
    platform::SetWindowPosition(
        window_->Handle(), platform::ZPlace::kTop, 0, 0, 0, 0,
        platform::kPositionNoMove | platform::kPositionNoSize | platform::kPositionShow);
    window_->Repaint();
  }
  // A host exists only in wizard mode with a page factory; otherwise the engine gets null and
  // takes each step's forward branch.
  std::unique_ptr<CScreenHost> host;
  if (mode_ == kModeWizard && front_.make_host) host = front_.make_host(*window_);
  {
    // Scoped so the engine's destructor, which drops the preferences, runs while the host it
    // borrows still exists.
    CInstallEngine engine(mode_, host.get());
    engine.Run();
  }
  host.reset();
}

// The window was shown only in wizard mode, so only then is it hidden; it is released before the
// error handler goes, and the mixer last, the reverse of Initialise.
void CInstallApplication::Finish() {
  if (mode_ == kModeWizard) platform::ShowWindow(window_->Handle(), false);
  window_.reset();
  CApplication::Finish();
  if (front_.destroy_mixer) front_.destroy_mixer();
}

int32_t RunInstaller(const CNarrowString& command_line, const WizardFront& front) {
  platform::Device* device = platform::CurrentDevice();
  platform::TopLevelWindow navigation;
  // With the navigation software already running, nothing is installed: its window is brought
  // forward and the exit code is 0.
  if (device != nullptr &&
      platform::FindTopLevelWindow(*device, kNavigationWindowClass, &navigation)) {
    platform::RequestForeground(*device, navigation);
    return 0;
  }
  MemoryStart();
  RaiseErrorWhenTheHeapFails();
  if (HasSwitch(command_line, "version")) return kVersionExitCode;
  SetSystemLanguageSource(&DeviceSystemLanguage);
  bool ran = false;
  {
    // Scoped so the application, and with it the window and resources, is destroyed before device
    // information and the cleanup lists are released.
    CInstallApplication application(ModeFromSwitches(command_line), command_line, front);
    ran = application.Run();
  }
  ReleaseDeviceInformation();
  CCleanupList::RunCleanup();
  MemoryShutdown();
  // Resources that do not load end the program as a failure.
  if (!ran) return 1;
  // The restart comes only after a successful run and the full shutdown, and only when a device
  // object was found.
  if (RebootFlag() && device != nullptr) device->KernelIoControl(platform::kKernelReboot);
  return 0;
}

}  // namespace fw
