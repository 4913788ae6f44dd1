/*
 * Holds the device.ini text of each profile that "cedev new" can make. unit-k3 and km42 share one
 * navigation tail (cards, programs, volume and receiver settings) and differ in model, version,
 * memory and screen size. bare has only a short [system] section.
 */
#include "cedev.h"

namespace cedev {
namespace {

// Appended right after a navigation profile's [system] lines, so its first two keys belong to
// [system]. The [display] section comes after it.
constexpr const char* kNavigationTail =
    "program_files = \\Program Files\n"
    "programs_menu = \\Windows\\Start Menu\\Programs\n"
    "\n"
    "[cards]\n"
    "Storage Card = cards/Storage Card\n"
    "\n"
    "[programs]\n"
    "; @name is the project's binary of that name beside cedev\n"
    "Kelbrin.exe = @kelbrin\n"
    "volctl.exe = @volctl\n"
    "\n"
    "[volume]\n"
    "; accept, refuse, or the accepted control codes\n"
    "Storage Card = accept\n"
    "\n"
    "[externapi]\n"
    "; what the receiver probe of \\Windows\\EXTERNAPI.DLL answers (0: no receiver)\n"
    "receiver = 1\n";

}  // namespace

bool ProfileText(const std::string& name, std::string* text) {
  if (name == "unit-k3") {
    *text = std::string(
                "; A 480x272 navigation device.\n"
                "[system]\n"
                "oem = Orvanta Unit K3\n"
                "platform = WinCE\n"
                "version = 5.0\n"
                "lcid = 0x0409\n"
                "memory = 64M\n") +
            kNavigationTail + "\n[display]\nwidth = 480\nheight = 272\n";
    return true;
  }
  if (name == "km42") {
    *text = std::string(
                "; A 320x240 navigation device.\n"
                "[system]\n"
                "oem = KM42\n"
                "platform = WinCE\n"
                "version = 4.2\n"
                "lcid = 0x0409\n"
                "memory = 32M\n") +
            kNavigationTail + "\n[display]\nwidth = 320\nheight = 240\n";
    return true;
  }
  if (name == "bare") {
    *text =
        "; A bare device: no cards, no device library, no programs.\n"
        "[system]\n"
        "oem =\n"
        "memory = 64M\n";
    return true;
  }
  // For any other name, *text is left untouched.
  return false;
}

}  // namespace cedev
