// kelbrin: the on-device installer. It runs on an emulated device as
// "Kelbrin.exe" (cedev run DEVICE '\Storage Card\Kelbrin\Kelbrin.exe' [/INSTALL | /PATCH |
// /version]).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/install_application.h"
#include "pages/wizard_page_set.h"
#include "platform/device_program.h"
#include "wavemix/sound.h"

namespace {

// Shown on request and after a failed start, printed before the start's own message.
constexpr const char kUsage[] =
    "Usage: cedev run DEVICE '\\Storage Card\\Kelbrin\\Kelbrin.exe' [/INSTALL | /PATCH | "
    "/version]\n"
    "The installer of the navigation product, run from the storage card of an emulated device.\n"
    "\n"
    "  (no switch)  the wizard\n"
    "  /INSTALL     install unattended\n"
    "  /PATCH       install unattended, keeping the preferences and the points of interest\n"
    "  /version     end at once with exit code 458754 (2 on the host)\n"
    "\n"
    "Exit code 0 after a run (or when the navigation software is running), 1 after a failure:\n"
    "resources that do not load, memory exhausted, damaged packed data.\n"
    "CEDEV_DISPLAY=sdl|headless picks the display; CEDEV_FAULT injects file-system faults.\n";

}  // namespace

int main(int argc, char** argv) {
  // Help is printed only when CEDEV_DEVICE is unset and --help or -h is the sole argument; every
  // other argument goes to the device program.
  if (std::getenv("CEDEV_DEVICE") == nullptr && argc == 2 &&
      (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  platform::DeviceProgram program;
  // A program that cannot start exits with 255 after printing the reason and the usage.
  if (const platform::Status started = program.Start(argc, argv); !started.ok()) {
    std::fprintf(stderr, "kelbrin: %s\n\n%s", started.message().c_str(), kUsage);
    return 255;
  }
  // The three callbacks plug the sound mixer and the wizard pages into the installer; make_host
  // ignores the window it is given.
  fw::WizardFront front;
  front.create_mixer = [] { fw::CreateMixer(); };
  front.destroy_mixer = [] { fw::DestroyMixer(); };
  front.make_host = [](fw::CMainWindow&) { return std::make_unique<fw::CWizardScreenHost>(); };
  // The device's UTF-16 command line is narrowed before any switch is cut from it.
  const fw::CNarrowString line =
      fw::WideToNarrow(fw::CWideString(std::u16string_view(program.CommandLine())));
  // The installer's result is passed through Finish, whose return value becomes the process's exit
  // code.
  return program.Finish(fw::RunInstaller(line, front));
}
