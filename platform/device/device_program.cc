#include "platform/device_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/device_faults.h"
#include "platform/system_memory.h"
#include "platform/unicode.h"

namespace platform {

DeviceProgram::~DeviceProgram() {
  if (device_) {
    InstallFileSystem(nullptr);
    InstallDevice(nullptr);
  }
  if (exit_fd_ >= 0) ::close(exit_fd_);
}

Status DeviceProgram::Start(int argc, char** argv) {
  const char* folder = getenv("CEDEV_DEVICE");
  if (folder == nullptr || *folder == '\0') {
    return Status(StatusCode::kUnavailable,
                  "not on a device: start the program with cedev run DEVICE PROGRAM");
  }
  Result<std::unique_ptr<Device>> opened = Device::Open(folder);
  if (!opened.ok()) return opened.status();
  device_ = std::move(*opened);
  if (const char* program = getenv("CEDEV_PROGRAM")) device_->SetProgramPath(Utf8ToUtf16(program));
  if (const char* line = getenv("CEDEV_COMMAND_LINE")) {
    command_line_ = Utf8ToUtf16(line);
  } else {
    std::string joined;
    for (int i = 1; i < argc; ++i) joined += (i > 1 ? " " : "") + std::string(argv[i]);
    command_line_ = Utf8ToUtf16(joined);
  }
  if (const char* fd = getenv("CEDEV_EXIT_FD")) {
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    // Only a descriptor that really is a pipe end is ours to write to.
    if (end != fd && *end == '\0' && n > 2 && n < 65536 &&
        ::fcntl(static_cast<int>(n), F_GETFD) >= 0) {
      exit_fd_ = static_cast<int>(n);
      ::fcntl(exit_fd_, F_SETFD, FD_CLOEXEC);  // not for the programs this one starts
    }
  }
  if (const char* spec = getenv("CEDEV_FAULT"); spec != nullptr && *spec != '\0') {
    faults_ = std::make_unique<DeviceFaults>(*device_);
    if (Status configured = faults_->Configure(spec); !configured.ok()) return configured;
  }
  SetSystemMemoryBudget(static_cast<size_t>(device_->config()->memory));
  InstallDevice(device_.get());
  InstallFileSystem(faults_ ? static_cast<FileSystem*>(faults_.get()) : device_.get());
  return Status();
}

int DeviceProgram::Finish(int32_t code) {
  if (device_ && !finished_) {
    finished_ = true;
    if (faults_) {
      // How far the program came: a test raising N past these saw no fault.
      device_->Log({"faults", "operations=" + std::to_string(faults_->operations()),
                    "writes=" + std::to_string(faults_->writes())});
    }
    device_->Log({"exit", Utf16ToUtf8(device_->ProgramPath()), std::to_string(code)});
    if (exit_fd_ >= 0) {
      if (::write(exit_fd_, &code, sizeof code) < 0) {
        // The starter stopped listening; the log has the code all the same.
      }
      ::close(exit_fd_);
      exit_fd_ = -1;
    }
  }
  return code & 0xFF;
}

}  // namespace platform
