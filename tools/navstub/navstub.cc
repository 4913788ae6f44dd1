// navstub: stands in for the navigation software on an emulated device. It
// holds a top-level window of class "SWApplicationWindow" for as long as it
// runs, so that the installer finds the navigation software running.
//
//   [programs] Nuvexa.exe = @navstub      then: cedev run DEVICE '\...\Nuvexa.exe' [SECONDS]
//
// It runs until it is stopped (SIGTERM, SIGINT) or for SECONDS, and logs each
// request to come to the front ("navstub", "foreground").
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/device_program.h"
#include "platform/window_table.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

constexpr const char kUsage[] =
    "Usage: cedev run DEVICE PROGRAM [SECONDS]   (PROGRAM mapped to @navstub in device.ini)\n"
    "Holds a window of class SWApplicationWindow until stopped or for SECONDS.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  platform::DeviceProgram program;
  if (const platform::Status started = program.Start(argc, argv); !started.ok()) {
    std::fprintf(stderr, "navstub: %s\n%s", started.message().c_str(), kUsage);
    return 255;
  }
  long seconds = -1;
  if (argc >= 2) {
    char* end = nullptr;
    seconds = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || seconds < 0) {
      std::fprintf(stderr, "navstub: SECONDS must be a number\n");
      return program.Finish(255);
    }
  }
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  std::unique_ptr<platform::WindowRegistration> window =
      platform::RegisterTopLevelWindow(program.device(), u"SWApplicationWindow", u"Nuvexa");
  if (!window) {
    std::fprintf(stderr, "navstub: cannot list its window on the device\n");
    return program.Finish(1);
  }
  auto serve = [&] {
    if (window->TakeForegroundRequest()) program.device().Log({"navstub", "foreground"});
  };
  for (long waited = 0; !g_stop && (seconds < 0 || waited < seconds * 20); ++waited) {
    serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  serve();  // a request that came in the last moments
  window.reset();
  return program.Finish(0);
}
