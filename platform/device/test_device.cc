/*
 * TestDevice builds a throwaway device folder under the temp directory, with root and card folders
 * and a device.ini, and opens a Device on it. The destructor closes the device and removes the
 * whole folder. Any failure during setup or in the helpers aborts the process through Die, so
 * tests need not check results. The helpers write and read files relative to the folder and create
 * a shell script that waits for a "go" file under root.
 */
#include "platform/test_device.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Used when the constructor is given a null ini.
constexpr const char* kDefaultIni =
    "[system]\n"
    "oem = Orvanta Unit K3\n"
    "[cards]\n"
    "Storage Card = cards/Storage Card\n";

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "TestDevice: %s\n", why.c_str());
  std::abort();
}

}  // namespace

TestDevice::TestDevice(const char* ini) {
  Result<std::string> made = MakeUniqueTempDirectory("device-");
  if (!made.ok()) Die(made.status().message());
  folder_ = *made;
  // The folders and device.ini must exist before Device::Open is called on the folder.
  for (const char* folder : {"/root", "/cards/Storage Card"}) {
    if (Status s = MakeDirectories(folder_ + folder); !s.ok()) Die(s.message());
  }
  Write("device.ini", ini ? ini : kDefaultIni);
  Result<std::unique_ptr<Device>> opened = Device::Open(folder_);
  if (!opened.ok()) Die(opened.status().message());
  device_ = std::move(*opened);
}

TestDevice::~TestDevice() {
  // The device is closed before its folder is removed.
  device_.reset();
  // Read-only files left by a test must not keep the folder.
  std::vector<std::string> stack = {folder_};
  while (!stack.empty()) {
    const std::string dir = stack.back();
    stack.pop_back();
    const Result<std::vector<HostEntry>> entries = ListDirectory(dir);
    // A folder that cannot be listed is skipped, and removal errors are ignored, because a
    // destructor has nowhere to report them.
    if (!entries.ok()) continue;
    for (const HostEntry& e : *entries) {
      (void)SetReadOnly(dir + "/" + e.name, false);
      if (e.directory) stack.push_back(dir + "/" + e.name);
    }
  }
  (void)RemoveTree(folder_);
}

// Missing parent folders are created, and the file is replaced atomically.
void TestDevice::Write(const std::string& relative, const std::string& data) const {
  const std::string path = folder_ + "/" + relative;
  const size_t slash = path.find_last_of('/');
  Status s = MakeDirectories(path.substr(0, slash));
  if (s.ok()) s = WriteFileAtomically(path, data);
  if (!s.ok()) Die(s.message());
}

std::string TestDevice::Read(const std::string& relative) const {
  Result<std::string> data = ReadWholeFile(folder_ + "/" + relative);
  // A missing file and an empty file both read as "".
  return data.ok() ? std::move(*data) : std::string();
}

std::string TestDevice::Log() const { return Read("device.log"); }

// The script runs `before`, then checks every 10 ms for root/go under $CEDEV_DEVICE. It exits 1 if
// the device folder is gone, and otherwise exits with exit_code once go appears.
void TestDevice::WriteWaitingProgram(const std::string& relative, const std::string& before,
                                     int exit_code) const {
  Write(relative, "#!/bin/sh\n" + before +
                      "\nwhile [ ! -e \"$CEDEV_DEVICE/root/go\" ]; do\n"
                      "  [ -d \"$CEDEV_DEVICE\" ] || exit 1\n"
                      "  sleep 0.01\n"
                      "done\n"
                      "exit " +
                      std::to_string(exit_code) + "\n");
  // The script is marked executable so that it can be started as a program.
  if (::chmod(Host(relative).c_str(), 0755) != 0) Die("cannot make " + relative + " executable");
}

}  // namespace platform
