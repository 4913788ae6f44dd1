// A throw-away device folder for tests.
#pragma once

#include <memory>
#include <string>

#include "platform/device.h"

namespace platform {

class TestDevice {
 public:
  // A device whose device.ini is `ini` (a card "Storage Card" in
  // cards/Storage Card when `ini` is null). Aborts the test on failure.
  explicit TestDevice(const char* ini = nullptr);
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  Device& device() { return *device_; }
  const std::string& folder() const { return folder_; }
  // Host path of a folder of the device: "root/Windows", "cards/Storage Card".
  std::string Host(const std::string& relative) const { return folder_ + "/" + relative; }
  // Writes a host file below the device folder, making its folders.
  void Write(const std::string& relative, const std::string& data) const;
  std::string Read(const std::string& relative) const;
  // device.log, one string per line.
  std::string Log() const;
  // An executable host script at `relative` (mapped as a device program by
  // its .exe name) that runs the shell lines `before`, then waits until
  // root/go exists and exits with `exit_code`. It also ends once the device
  // folder is gone, so a test that fails before "go" leaves nothing running.
  void WriteWaitingProgram(const std::string& relative, const std::string& before = "",
                           int exit_code = 0) const;

 private:
  std::string folder_;
  std::unique_ptr<Device> device_;
};

}  // namespace platform
