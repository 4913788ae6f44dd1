#include "cedev.h"

#include <stdlib.h>

#include <cerrno>

#include "platform/device.h"
#include "platform/device_process.h"
#include "platform/unicode.h"

namespace cedev {
namespace {

constexpr const char* kUsage =
    "Usage: cedev COMMAND ...\n"
    "The emulator of the navigation devices: a device is a folder on the host.\n"
    "\n"
    "  new DIR [--profile NAME]            make a device in DIR; profiles: unit-k3\n"
    "                                      (480x272, the default), km42 (320x240), bare\n"
    "  run DIR PROGRAM [ARGS...]           start a device program (a device path such as\n"
    "                                      '\\Windows\\volctl.exe'), wait, exit with its status\n"
    "  log DIR                             print device.log\n"
    "  reg DIR                             print the registry (REGEDIT4)\n"
    "  card DIR insert NAME [HOSTDIR]      insert a storage card (default folder DIR/cards/NAME)\n"
    "  card DIR eject NAME                 eject a storage card (its folder stays)\n"
    "\n"
    "Programs find their device through CEDEV_DEVICE; \"@name\" in a device's program\n"
    "table is the project's binary of that name in CEDEV_BIN, else beside cedev.\n";

int Usage(std::ostream& err, const std::string& why) {
  err << "cedev: " << why << "\n\n" << kUsage;
  return 2;
}

std::unique_ptr<platform::Device> OpenDevice(const std::string& dir, std::ostream& err) {
  std::string error;
  std::unique_ptr<platform::Device> device = platform::Device::Open(dir, &error);
  if (!device) err << "cedev: " << error << "\n";
  return device;
}

std::string Absolute(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  free(real);
  return out;
}

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string dir, profile = "unit-k3";
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--profile" && i + 1 < args.size()) {
      profile = args[++i];
    } else if (dir.empty() && args[i].rfind("--", 0) != 0) {
      dir = args[i];
    } else {
      return Usage(err, "new: unexpected argument " + args[i]);
    }
  }
  if (dir.empty()) return Usage(err, "new: which folder?");
  std::string ini;
  if (!ProfileText(profile, &ini)) return Usage(err, "new: no profile named " + profile);
  if (platform::PathExists(dir + "/device.ini")) {
    err << "cedev: " << dir << " is a device already\n";
    return 1;
  }
  std::vector<platform::HostEntry> existing;
  if (platform::ListDirectory(dir, &existing) && !existing.empty()) {
    err << "cedev: " << dir << " is not empty\n";
    return 1;
  }
  const bool navigation = profile != "bare";
  std::vector<std::string> folders = {"root/Windows", "run"};
  if (navigation) {
    for (const char* f : {"root/Program Files", "root/Windows/Start Menu/Programs", "root/DiskOnChip",
                          "root/Orv Data", "cards/Storage Card"}) {
      folders.emplace_back(f);
    }
  }
  int error = 0;
  for (const std::string& f : folders) {
    if (!platform::MakeDirectories(dir + "/" + f, &error)) {
      err << "cedev: " << dir << "/" << f << ": " << platform::ErrorText(error) << "\n";
      return 1;
    }
  }
  // Program files the table maps must exist on the device to start.
  std::vector<std::pair<std::string, std::string>> files = {{"registry.reg", "REGEDIT4\n"},
                                                            {"device.log", ""}};
  if (navigation) {
    files.push_back({"root/Windows/volctl.exe", "volctl: runs as @volctl\n"});
    files.push_back({"root/Windows/wceload.exe", "the cab installer: ends at once on this device\n"});
  }
  files.push_back({"device.ini", ini});  // last: a folder is a device only when complete
  for (const auto& [name, text] : files) {
    if (!platform::WriteFileAtomically(dir + "/" + name, text, &error)) {
      err << "cedev: " << dir << "/" << name << ": " << platform::ErrorText(error) << "\n";
      return 1;
    }
  }
  if (navigation) {
    const std::string library = platform::ProjectBinaryFolder() + "/../lib/libexternapi.so";
    if (platform::CopyHostFile(library, dir + "/root/Windows/EXTERNAPI.DLL", false) !=
        platform::FsStatus::kOk) {
      err << "cedev: warning: no device library at " << library
          << "; the device has no \\Windows\\EXTERNAPI.DLL\n";
    }
  }
  out << "cedev: made a " << profile << " device in " << dir << "\n";
  return 0;
}

int Run(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() < 3) return Usage(err, "run: which device and program?");
  auto device = OpenDevice(args[1], err);
  if (!device) return 125;
  // The words after the program form its command line; a word with blanks
  // stays one word.
  std::string line;
  for (size_t i = 3; i < args.size(); ++i) {
    if (!line.empty()) line += ' ';
    line += args[i].find_first_of(" \t") == std::string::npos ? args[i] : "\"" + args[i] + "\"";
  }
  std::unique_ptr<platform::DeviceProcess> process;
  std::string why;
  const platform::FsStatus status = platform::StartDeviceProgram(
      *device, platform::Utf8ToUtf16(args[2]), platform::Utf8ToUtf16(line), &process, &why);
  if (status != platform::FsStatus::kOk) {
    err << "cedev: " << why << "\n";
    return status == platform::FsStatus::kFileNotFound ? 127 : 125;
  }
  return process->Wait() & 0xFF;
}

int Log(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "log: which device?");
  auto device = OpenDevice(args[1], err);
  if (!device) return 1;
  std::string text;
  int error = 0;
  if (!platform::ReadWholeFile(device->folder() + "/device.log", &text, &error) && error != ENOENT) {
    err << "cedev: device.log: " << platform::ErrorText(error) << "\n";
    return 1;
  }
  out << text;
  return 0;
}

int Reg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "reg: which device?");
  auto device = OpenDevice(args[1], err);
  if (!device) return 1;
  std::string text;
  if (!device->registry().Snapshot(&text)) {
    err << "cedev: " << device->registry().LastError() << "\n";
    return 1;
  }
  out << text;
  return 0;
}

int Card(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4 || args.size() > 5 || (args[2] != "insert" && args[2] != "eject") ||
      (args[2] == "eject" && args.size() != 4)) {
    return Usage(err, "card: card DIR insert NAME [HOSTDIR] | card DIR eject NAME");
  }
  auto device = OpenDevice(args[1], err);
  if (!device) return 1;
  const std::string& name = args[3];
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos || name == "." ||
      name == "..") {
    err << "cedev: \"" << name << "\" cannot name a card\n";
    return 1;
  }
  const std::string ini_path = device->folder() + "/device.ini";
  std::string text, why;
  platform::IniFile ini;
  if (!platform::ReadWholeFile(ini_path, &text) || !ini.Parse(text, &why)) {
    err << "cedev: " << ini_path << ": " << why << "\n";
    return 1;
  }
  if (args[2] == "eject") {
    if (!ini.Remove("cards", name)) {
      err << "cedev: the device has no card named " << name << "\n";
      return 1;
    }
  } else {
    std::string folder = "cards/" + name;
    if (args.size() == 5) {
      folder = Absolute(args[4]);
      if (folder.empty() || !platform::IsDirectory(folder)) {
        err << "cedev: " << args[4] << " is not a folder\n";
        return 1;
      }
    } else if (!platform::MakeDirectories(device->folder() + "/" + folder)) {
      err << "cedev: cannot make " << device->folder() << "/" << folder << "\n";
      return 1;
    }
    ini.Set("cards", name, folder);
  }
  if (!platform::WriteFileAtomically(ini_path, ini.Text())) {
    err << "cedev: cannot write " << ini_path << "\n";
    return 1;
  }
  const bool insert = args[2] == "insert";
  device->Log({"card", name, insert ? "inserted" : "ejected"});
  out << "cedev: card " << name << (insert ? " inserted" : " ejected") << "\n";
  return 0;
}

}  // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "which command?");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  if (command == "new") return New(args, out, err);
  if (command == "run") return Run(args, err);
  if (command == "log") return Log(args, out, err);
  if (command == "reg") return Reg(args, out, err);
  if (command == "card") return Card(args, out, err);
  return Usage(err, "no command named " + command);
}

}  // namespace cedev
