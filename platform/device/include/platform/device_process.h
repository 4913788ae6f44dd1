// Starting programs on an emulated device.
//
// A program's file must exist on the device. When the [programs] table of
// device.ini maps its file name, or the host file is itself executable, it
// runs as a host process whose environment holds
//
//   CEDEV_DEVICE        the device folder
//   CEDEV_PROGRAM       the program's device path
//   CEDEV_COMMAND_LINE  the device command line, exactly
//   CEDEV_BIN           the folder of the project's binaries
//   CEDEV_EXIT_FD       where the program reports its whole exit code
//
// and whose arguments are the table's command words followed by the command
// line cut at blanks (double quotes group). "@name" in the table is the
// project's binary of that name in CEDEV_BIN, or else in the folder of the
// running program. Any other program is logged and ends at once with 0.
//
// While it runs, the program's file is locked: opening it for writing,
// deleting or moving it fails. The lock goes with the host process (and its
// children), whoever waits or not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace platform {

class DeviceProcess {
 public:
  ~DeviceProcess();
  DeviceProcess(const DeviceProcess&) = delete;
  DeviceProcess& operator=(const DeviceProcess&) = delete;

  // The host process id; 0 for a program that ended at once.
  int pid() const { return pid_; }
  // Waits for the end and returns the device exit code: all 32 bits when the
  // program reported them, else the host's exit status (128 + the signal for
  // a program killed by one). A program that did not report its code has
  // its exit logged here.
  int32_t Wait();
  // True iff the program has ended, with its code; never blocks.
  bool Poll(int32_t* code);

 private:
  friend Result<std::unique_ptr<DeviceProcess>> StartDeviceProgram(Device&, std::u16string_view,
                                                                   std::u16string_view);
  DeviceProcess(Device& device, std::u16string program)
      : device_(device), program_(std::move(program)) {}
  void Reap(int status);

  Device& device_;
  std::u16string program_;
  int pid_ = 0;
  int exit_fd_ = -1;
  bool ended_ = false;
  int32_t code_ = 0;
};

// Starts `program` (a device path) with `command_line`. Fails with kNotFound
// (kPathNotFound for a path that cannot lead to it) for a missing program
// file or a host command that is not there, kAccessDenied for a host command
// that cannot run; the message says which.
Result<std::unique_ptr<DeviceProcess>> StartDeviceProgram(Device& device,
                                                          std::u16string_view program,
                                                          std::u16string_view command_line);

// Starts `program` like StartDeviceProgram, for a starter that will not
// wait: a watcher of the device layer reaps the program and logs its exit
// (unless the program logged it itself), and the program's standard streams
// are /dev/null, not the starter's. Gives its host process id, 0 for a
// program that ended at once. The file lock holds while it runs.
Result<int> StartDetachedDeviceProgram(Device& device, std::u16string_view program,
                                       std::u16string_view command_line);

// Cuts a command line into words: blanks and tabs separate, double quotes
// group (a quote is written as \"; backslashes before a quote pair up).
std::vector<std::string> SplitCommandLine(std::string_view text);

// The folder of the project's binaries: CEDEV_BIN, else the running
// program's folder.
std::string ProjectBinaryFolder();

}  // namespace platform
