#include "platform/test_device.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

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
  if (!MakeUniqueTempDirectory("device-", &folder_)) Die("no temporary folder");
  if (!MakeDirectories(folder_ + "/root") || !MakeDirectories(folder_ + "/cards/Storage Card")) {
    Die("cannot make folders");
  }
  Write("device.ini", ini ? ini : kDefaultIni);
  Result<std::unique_ptr<Device>> opened = Device::Open(folder_);
  if (!opened.ok()) Die(opened.status().message());
  device_ = std::move(*opened);
}

TestDevice::~TestDevice() {
  device_.reset();
  // Read-only files left by a test must not keep the folder.
  std::vector<std::string> stack = {folder_};
  while (!stack.empty()) {
    const std::string dir = stack.back();
    stack.pop_back();
    std::vector<HostEntry> entries;
    ListDirectory(dir, &entries);
    for (const HostEntry& e : entries) {
      SetReadOnly(dir + "/" + e.name, false);
      if (e.directory) stack.push_back(dir + "/" + e.name);
    }
  }
  RemoveTree(folder_);
}

void TestDevice::Write(const std::string& relative, const std::string& data) const {
  const std::string path = folder_ + "/" + relative;
  const size_t slash = path.find_last_of('/');
  if (!MakeDirectories(path.substr(0, slash)) || !WriteFileAtomically(path, data)) {
    Die("cannot write " + path);
  }
}

std::string TestDevice::Read(const std::string& relative) const {
  std::string data;
  ReadWholeFile(folder_ + "/" + relative, &data);
  return data;
}

std::string TestDevice::Log() const { return Read("device.log"); }

void TestDevice::WriteWaitingProgram(const std::string& relative, const std::string& before,
                                     int exit_code) const {
  Write(relative, "#!/bin/sh\n" + before +
                      "\nwhile [ ! -e \"$CEDEV_DEVICE/root/go\" ]; do\n"
                      "  [ -d \"$CEDEV_DEVICE\" ] || exit 1\n"
                      "  sleep 0.01\n"
                      "done\n"
                      "exit " +
                      std::to_string(exit_code) + "\n");
  if (::chmod(Host(relative).c_str(), 0755) != 0) Die("cannot make " + relative + " executable");
}

}  // namespace platform
