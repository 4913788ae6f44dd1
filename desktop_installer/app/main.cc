// pelquin: installs the navigation software onto a connected Pocket PC, or
// fills a connected navigation device's card and starts its installer there
// (pelquin --help).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/block_memory.h"
#include "core/error.h"
#include "localisation/language_ids.h"
#include "pelquin/command_line.h"
#include "pelquin/desktop_installer.h"
#include "pelquin/form_texts.h"
#include "pelquin/forms_host.h"
#include "pelquin/install_flows.h"
#include "pelquin/languages.h"
#include "pelquin/locale_language.h"
#include "pelquin/program_folder.h"
#include "platform/file_system.h"

namespace {

// Printed unchanged for --help or -h as the first argument. The exit statuses are listed both ways
// because the caller sees only the low eight bits of main's return value, so -4 arrives as 252 and
// -1 as 255.
constexpr char kHelp[] =
    "Usage: pelquin [/SWITCH [VALUE]]...\n"
    "Installs Nuvexa onto a connected Pocket PC, or fills the storage card of a connected\n"
    "navigation device and starts Kelbrin there. The exit status tells the caller how it went.\n"
    "\n"
    "Switches (names are case-sensitive; every \"/\" starts a switch, so folders are written with\n"
    "backslashes, and a value with blanks in double quotes):\n"
    "  /DEVICE PND          a navigation device; any other value, or none, a Pocket PC\n"
    "  /uninstall           undo the installation that config.dtp records\n"
    "  /PNDCONNECTED        the probe: exit status 252 (-4) and nothing else\n"
    "  /DYNAMICPATH FOLDER  the prepared content, used as a prefix (end it with a backslash)\n"
    "  /PATCHBIN            install the program, voices and device resources\n"
    "  /PATCHPOI            copy the points of interest from the folder SendTo\n"
    "  /PATCHMAP            copy the map files\n"
    "  /IHMLanguage ID      the interface language as a decimal Windows language identifier\n"
    "                       (2057 English, 1036 French, 1031 German, 1040 Italian, 3082 Spanish,\n"
    "                       1043 Dutch, 2070 Portuguese, 1045 Polish, 1029 Czech)\n"
    "\n"
    "Exit status: 255 (-1) error, 252 (-4) probe, 0 cancelled, 4 Pocket PC done,\n"
    "8 navigation device done.\n"
    "\n"
    "Environment:\n"
    "  PELQUIN_HOME=DIR          the program folder (default: this program's folder), which holds\n"
    "                            resources/pelquin_*.xml, config.dtp, iscom.dtp, SendTo, "
    "SpeechPDA\n"
    "  PELQUIN_UI=script:FILE    answer the forms from FILE, without a display\n"
    "  PELQUIN_UI=fltk:FILE      show the forms and drive them from FILE\n"
    "  PELQUIN_UI_LOG=FILE       record what was shown and answered\n"
    "  PELQUIN_SCREENSHOTS=DIR   a PNG of every form and message box shown\n"
    "  PELQUIN_RAPI=LIBRARY      the device-link library to load\n"
    "  LC_ALL, LC_MESSAGES, LANG the system's language, when /IHMLanguage names none\n";

// Installed as the framework's error handler. std::fflush(nullptr) flushes every output stream
// first, because std::_Exit ends the process without running exit handlers or flushing buffers.
// The status 255 is the one the help lists for an error.
[[noreturn]] void FatalError(uint32_t code) {
  std::fprintf(stderr, "pelquin: fatal error 0x%08X\n", code);
  std::fflush(nullptr);
  std::_Exit(255);
}

// The message for a program that has no language file it can use.
int32_t NoLanguage(pelquin::FormsHost& forms) {
  // Get opens the forms only now, so a message box is tried only when no language file can be
  // used. With no backend, the same title and text go to the error stream together with the reason
  // no form could be opened.
  if (platform::FormsBackend* backend = forms.Get()) {
    backend->ShowMessage({pelquin::kNoLanguageTitle, pelquin::kNoLanguageText,
                          platform::MessageIcon::kNone, platform::MessageButtons::kOk});
  } else {
    std::fprintf(stderr, "pelquin: %s: %s\n(no form could show this: %s)\n",
                 pelquin::kNoLanguageTitle, pelquin::kNoLanguageText, forms.Problem().c_str());
  }
  // The status is an error whichever way the message was delivered.
  return pelquin::kExitError;
}

// The program folder comes first because the language files are looked up there from it and the
// switches. The forms host is built but not opened, so a run that never shows a form needs no
// display.
int32_t RunPelquin(const std::vector<std::string>& arguments) {
  const pelquin::CCommandLine line(arguments);
  platform::Result<fw::CNarrowString> folder = pelquin::ProgramFolder();
  if (!folder.ok()) {
    std::fprintf(stderr, "pelquin: %s\n", folder.status().ToString().c_str());
    return pelquin::kExitError;
  }
  pelquin::FormsHost forms(platform::FormsEnvironment::FromProcess());
  fw::CRef<fw::CXmlLanguage> languages = pelquin::StartLanguages(*folder, line.Switches());
  if (!languages) return NoLanguage(forms);

  // The installer is held by reference for the whole run and is released when this function
  // returns.
  fw::CRef<pelquin::CDesktopInstaller> installer(new pelquin::CDesktopInstaller());
  installer->ReadSwitches(line);
  // Null in a build without the device link. The unique_ptr lives until this function returns, so
  // the pointer the context borrows stays valid through Run.
  const std::unique_ptr<pelquin::InstallFlows> flows = pelquin::BuiltInstallFlows();
  // The context only borrows the folder, languages, forms and flows. Every one of them is a local
  // of this function and outlives the call to Run.
  pelquin::InstallerContext context{*folder, *languages, forms, flows.get()};
  return installer->Run(context);
}

}  // namespace

// --help, -h and --version count only as the first argument. They are answered before any
// start-up, so they need no program folder, language file or display.
int main(int argc, char** argv) {
  // argv[0] is the program itself and is not a switch.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--version") {
    std::printf("pelquin (Kelbrin) %s\n", PELQUIN_VERSION);
    return 0;
  }
  // Every object RunPelquin makes is scoped to that call, so all of them are gone before
  // MemoryShutdown runs.
  fw::MemoryStart();
  fw::InstallErrorHandler(&FatalError);
  // Installed before RunPelquin, because ProgramFolder asks the current file system for the
  // program's path.
  platform::InstallFileSystem(&platform::HostFileSystem());
  fw::SetSystemLanguageSource(&pelquin::DesktopSystemLanguage);
  const int32_t status = RunPelquin(arguments);
  fw::MemoryShutdown();
  return status;
}
