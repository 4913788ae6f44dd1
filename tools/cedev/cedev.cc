/*
 * Implements the cedev commands, each a function that takes the parsed Arguments and a Context and
 * returns an exit status; Main runs them through the table that Program() builds and cli::Run
 * dispatches. A device is a host folder that device.ini marks as complete. New writes that folder,
 * while Run, Log, Reg and Card first open it through OpenDevice. Card edits the [cards] section of
 * device.ini, rewrites the whole file and then records the change in the device log, where the
 * programs started by Run also leave their start and exit lines.
 */
#include "cedev.h"

#include <stdlib.h>

#include <cerrno>
#include <iostream>

#include "platform/device.h"
#include "platform/device_process.h"
#include "platform/unicode.h"

namespace cedev {
namespace {

using cli::Arguments;
using cli::Context;
using cli::Fail;

// Exit statuses of "run" when the program does not start.
constexpr int kNoSuchProgram = 127;
// Run also returns this when the folder cannot be opened as a device, so "run" on a folder that is
// not a device exits 125 rather than 1.
constexpr int kCannotStart = 125;

// On failure the status message is reported through Fail and null is returned, so each caller
// picks its own exit status: kCannotStart for run, kFailed for the rest.
std::unique_ptr<platform::Device> OpenDevice(const std::string& dir, Context& context) {
  platform::Result<std::unique_ptr<platform::Device>> device = platform::Device::Open(dir);
  if (!device.ok()) {
    Fail(context, device.status().message());
    return nullptr;
  }
  return std::move(*device);
}

// realpath follows symbolic links and resolves "." and ".." parts. An empty result means the path
// does not resolve, which Card reports as not a folder. The buffer that realpath allocates is
// released with free.
std::string Absolute(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  free(real);
  return out;
}

// The checks run in this order so that each case gets its own message: a plain file, then an
// existing device (device.ini present), then any other non-empty folder. A missing folder passes
// and MakeDirectories creates it. Every profile except "bare" gets the navigation folders, the two
// placeholder programs and the device library.
int New(const Arguments& args, Context& context) {
  const std::string& dir = args.positional[0];
  const std::string profile = args.Value("--profile", "unit-k3");
  std::string ini;
  ProfileText(profile, &ini);  // the parser let only known names through
  platform::HostEntry facts;
  if (platform::StatPath(dir, &facts) && !facts.directory)
    return Fail(context, dir + " is a file, not a folder");
  if (platform::PathExists(dir + "/device.ini")) return Fail(context, dir + " is a device already");
  std::vector<platform::HostEntry> existing;
  if (platform::ListDirectory(dir, &existing) && !existing.empty()) {
    return Fail(context, dir + " is not empty; a new device needs an empty or new folder");
  }
  const bool navigation = profile != "bare";
  std::vector<std::string> folders = {"root/Windows", "run"};
  if (navigation) {
    for (const char* f : {"root/Program Files", "root/Windows/Start Menu/Programs",
                          "root/DiskOnChip", "root/Orv Data", "cards/Storage Card"}) {
      folders.emplace_back(f);
    }
  }
  int error = 0;
  for (const std::string& f : folders) {
    if (!platform::MakeDirectories(dir + "/" + f, &error)) {
      return Fail(context, "cannot create " + dir + "/" + f + ": " + platform::ErrorText(error));
    }
  }
  // Program files the table maps must exist on the device to start.
  std::vector<std::pair<std::string, std::string>> files = {{"registry.reg", "REGEDIT4\n"},
                                                            {"device.log", ""}};
  if (navigation) {
    files.push_back({"root/Windows/volctl.exe", "volctl: runs as @volctl\n"});
    files.push_back(
        {"root/Windows/wceload.exe", "the cab installer: ends at once on this device\n"});
  }
  files.push_back({"device.ini", ini});  // last: a folder is a device only when complete
  for (const auto& [name, text] : files) {
    if (!platform::WriteFileAtomically(dir + "/" + name, text, &error)) {
      return Fail(context, "cannot write " + dir + "/" + name + ": " + platform::ErrorText(error));
    }
  }
  // A missing library only prints a warning: the device is still made and the command succeeds.
  // The library is looked for in lib beside the project's binary folder.
  if (navigation) {
    const std::string library = platform::ProjectBinaryFolder() + "/../lib/libexternapi.so";
    if (platform::CopyHostFile(library, dir + "/root/Windows/EXTERNAPI.DLL", false) !=
        platform::FsStatus::kOk) {
      context.err << "cedev: warning: no device library at " << library
                  << "; the device has no \\Windows\\EXTERNAPI.DLL\n";
    }
  }
  if (!context.quiet) context.out << "cedev: made a " << profile << " device in " << dir << "\n";
  return cli::kDone;
}

// Positional 0 is the device folder, 1 is the device path of the program, and every later word
// joins the program's command line. A failed start maps kNotFound to 127 and any other failure to
// 125. Otherwise the program's status is cut to its low 8 bits, so an exit of -1 becomes 255.
int Run(const Arguments& args, Context& context) {
  auto device = OpenDevice(args.positional[0], context);
  if (!device) return kCannotStart;
  // The words after the program form its command line; a word with blanks
  // stays one word.
  std::string line;
  for (size_t i = 2; i < args.positional.size(); ++i) {
    const std::string& word = args.positional[i];
    if (!line.empty()) line += ' ';
    // Example: the words --help, /PATCH and "two words" give the line --help /PATCH "two words".
    line += word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
  }
  const platform::Result<std::unique_ptr<platform::DeviceProcess>> process =
      platform::StartDeviceProgram(*device, platform::Utf8ToUtf16(args.positional[1]),
                                   platform::Utf8ToUtf16(line));
  if (!process.ok()) {
    Fail(context, process.status().message());
    return process.status().code() == platform::StatusCode::kNotFound ? kNoSuchProgram
                                                                      : kCannotStart;
  }
  return (*process)->Wait() & 0xFF;
}

int Log(const Arguments& args, Context& context) {
  auto device = OpenDevice(args.positional[0], context);
  if (!device) return cli::kFailed;
  std::string text;
  int error = 0;
  // A missing device.log (ENOENT) is not an error: the command prints nothing and succeeds.
  if (!platform::ReadWholeFile(device->folder() + "/device.log", &text, &error) &&
      error != ENOENT) {
    return Fail(context,
                "cannot read " + device->folder() + "/device.log: " + platform::ErrorText(error));
  }
  context.out << text;
  return cli::kDone;
}

int Reg(const Arguments& args, Context& context) {
  auto device = OpenDevice(args.positional[0], context);
  if (!device) return cli::kFailed;
  const platform::Result<std::string> text = device->registry().Snapshot();
  if (!text.ok()) return Fail(context, text.status().message());
  context.out << *text;
  return cli::kDone;
}

// Positionals are the device folder, insert or eject, the card name and, for insert only, a host
// folder. Both usage errors are decided before the device is opened, so they give status 2 even
// for a folder that is not a device.
int Card(const Arguments& args, Context& context) {
  const std::string& action = args.positional[1];
  const bool insert = action == "insert";
  if (!insert && action != "eject")
    return cli::UsageError(context, "a card is inserted or ejected, not \"" + action + "\"");
  if (!insert && args.positional.size() == 4)
    return cli::UsageError(context, "eject takes the card's name only");
  auto device = OpenDevice(args.positional[0], context);
  if (!device) return cli::kFailed;
  const std::string& name = args.positional[2];
  // The name becomes a key in device.ini and, without a host folder, a folder under cards/. For
  // that reason it is refused when empty, ".", "..", or when it holds a slash, a backslash or any
  // other character in this set.
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos || name == "." ||
      name == "..") {
    return Fail(context, "\"" + name + "\" cannot name a card");
  }
  const std::string ini_path = device->folder() + "/device.ini";
  std::string text;
  int error = 0;
  platform::IniFile ini;
  // device.ini is read and parsed afresh from the folder, and after the edit the IniFile's text
  // replaces the whole file atomically.
  if (!platform::ReadWholeFile(ini_path, &text, &error)) {
    return Fail(context, "cannot read " + ini_path + ": " + platform::ErrorText(error));
  }
  if (const platform::Status parsed = ini.Parse(text); !parsed.ok()) {
    return Fail(context, ini_path + ": " + parsed.message());
  }
  if (!insert) {
    if (!ini.Remove("cards", name)) return Fail(context, "the device has no card named " + name);
  } else {
    // A name already in [cards] is refused, and the message names the folder it maps to.
    if (const std::string* folder = ini.Get("cards", name)) {
      return Fail(context, "the card " + name + " is in the device already (in " + *folder +
                               "); eject it first");
    }
    std::string folder = "cards/" + name;
    // With a host folder the card maps to that folder's absolute path. Without one it maps to
    // cards/NAME inside the device, and that folder is created here if it does not exist.
    if (args.positional.size() == 4) {
      folder = Absolute(args.positional[3]);
      if (folder.empty() || !platform::IsDirectory(folder))
        return Fail(context, args.positional[3] + " is not a folder");
    } else if (!platform::MakeDirectories(device->folder() + "/" + folder, &error)) {
      return Fail(context, "cannot create " + device->folder() + "/" + folder + ": " +
                               platform::ErrorText(error));
    }
    ini.Set("cards", name, folder);
  }
  if (!platform::WriteFileAtomically(ini_path, ini.Text(), &error)) {
    return Fail(context, "cannot write " + ini_path + ": " + platform::ErrorText(error));
  }
  // The log line is written only after device.ini has been replaced, so a failed write leaves
  // neither the change nor a log entry.
  device->Log({"card", name, insert ? "inserted" : "ejected"});
  if (!context.quiet)
    context.out << "cedev: card " << name << (insert ? " inserted" : " ejected") << "\n";
  return cli::kDone;
}

}  // namespace

// Built once, on the first call, as a function-local static and returned by reference. Each entry
// gives a command's name, summary, usage, help text, options, three numbers and its handler.
const cli::Program& Program() {
  static const cli::Program program = {
      "cedev",
      "the emulator of the navigation devices: a device is a folder on the host",
      {
          {"new",
           "makes a device in a new or empty folder",
           "DIR [--profile unit-k3|km42|bare]",
           "Profiles: unit-k3 (480x272, the default), km42 (320x240), bare (no card,\n"
           "no programs).\n",
           {{.name = "--profile", .values = 1, .choices = "unit-k3|km42|bare"}},
           1,
           1,
           0,
           New},
          {"run",
           "starts a device program, waits, and exits with its status",
           "DIR PROGRAM [ARGS...]",
           "PROGRAM is a device path such as '\\Windows\\volctl.exe'; the words after it\n"
           "are its command line, passed on as they are. Exit status: the program's\n"
           "(its low 8 bits), 127 when it is not there, 125 when it cannot start.\n",
           {},
           2,
           cli::kAnyNumber,
           2,
           Run},
          {"log", "prints what happened on the device (device.log)", "DIR", "", {}, 1, 1, 0, Log},
          {"reg", "prints the device's registry (REGEDIT4)", "DIR", "", {}, 1, 1, 0, Reg},
          {"card",
           "inserts or ejects a storage card",
           "DIR insert|eject NAME [HOSTDIR]",
           "A card inserted without HOSTDIR is the folder DIR/cards/NAME; an ejected\n"
           "card's folder stays.\n",
           {},
           3,
           4,
           0,
           Card},
      },
      "Programs find their device through CEDEV_DEVICE; \"@name\" in a device's program\n"
      "table is the project's binary of that name in CEDEV_BIN, else beside cedev.\n",
  };
  return program;
}

// Commands read standard input through std::cin. out and err are the caller's streams, so tests
// capture everything a command prints.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  cli::Context context{std::cin, out, err};
  return cli::Run(Program(), args, context);
}

}  // namespace cedev
