// The installer's application object and program entry.
//
// The entry refuses to run beside the navigation software, honours the
// "version", "INSTALL" and "PATCH" switches and runs a CInstallApplication:
// initialise (resources, languages, skin, the main window, the POI files),
// process (the install engine, with the wizard's pages in mode 0) and finish.
// At the very end it restarts the device when the system update asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ref_object.h"
#include "core/string.h"
#include "engine/install_engine.h"
#include "installer/main_window.h"
#include "skin/resource_loader.h"
#include "wizard/screen_host.h"

namespace fw {

// What the exit code of the "version" switch is.
inline constexpr int32_t kVersionExitCode = 0x00070002;
// The navigation software's main window class.
inline constexpr const char16_t* kNavigationWindowClass = u"SWApplicationWindow";

// What the wizard's pages bring to the application: the sound mixer's life
// and the host that runs the pages on the main window. Until the pages are
// built in, every member is empty: there is no mixer, and mode 0 installs
// without pages.
struct WizardFront {
  std::function<void()> create_mixer;
  std::function<void()> destroy_mixer;
  std::function<std::unique_ptr<CScreenHost>(CMainWindow& window)> make_host;
};

// The mode the switches select: INSTALL before PATCH; names are
// case-sensitive.
InstallMode ModeFromSwitches(const CNarrowString& command_line);

// The base application: run calls initialise, and when that succeeds,
// process and finish; it returns initialise's result.
class CApplication {
 public:
  virtual ~CApplication() = default;
  bool Run();
  // Installs the process error handler.
  virtual bool Initialise();
  virtual void Process() {}
  // Removes the process error handler.
  virtual void Finish();
};

class CInstallApplication final : public CApplication {
 public:
  CInstallApplication(InstallMode mode, const CNarrowString& command_line, WizardFront front);
  ~CInstallApplication() override;

  bool Initialise() override;
  void Process() override;
  void Finish() override;

  CMainWindow* Window() const { return window_.get(); }

 private:
  const InstallMode mode_;
  const CNarrowString command_line_;
  WizardFront front_;
  CRef<CMainWindow> window_;
  CRef<CResourceLoader> resources_;
};

// The program entry after the device is set up: returns the device exit
// code (0, 1 when the resources do not load, 458754 for "version").
int32_t RunInstaller(const CNarrowString& command_line, const WizardFront& front);

}  // namespace fw
