// The first and last steps of a program that runs on an emulated device.
//
//   int main(int argc, char** argv) {
//     platform::DeviceProgram program;
//     if (platform::Status started = program.Start(argc, argv); !started.ok()) {
//       ...; return 255;
//     }
//     ...
//     return program.Finish(code);
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/device_faults.h"

namespace platform {

class DeviceProgram {
 public:
  DeviceProgram() = default;
  ~DeviceProgram();
  DeviceProgram(const DeviceProgram&) = delete;
  DeviceProgram& operator=(const DeviceProgram&) = delete;

  // Opens the device named by CEDEV_DEVICE, makes it the process's device
  // and file system (wrapped in the faults CEDEV_FAULT names, see
  // device_faults.h), takes the program's device path from CEDEV_PROGRAM and
  // gives the block memory manager the device's memory budget. Fails with
  // kUnavailable when the process was not started on a device, with the
  // device's own failure when it does not open (Device::Open), and with
  // kInvalidArgument when CEDEV_FAULT does not read.
  Status Start(int argc, char** argv);
  Device& device() { return *device_; }
  // The device command line: CEDEV_COMMAND_LINE, else the host arguments
  // joined by blanks.
  const std::u16string& CommandLine() const { return command_line_; }

  // Logs "exit", the program and its whole 32-bit code, hands the code to a
  // waiting starter and returns the host exit status: the low 8 bits.
  int Finish(int32_t code);

 private:
  std::unique_ptr<Device> device_;
  std::unique_ptr<DeviceFaults> faults_;
  std::u16string command_line_;
  int exit_fd_ = -1;
  bool finished_ = false;
};

}  // namespace platform
