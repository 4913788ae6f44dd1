// The device folder's own files: registry.reg, state.ini and device.log.
//
// The device reads and writes them through this seam rather than through its
// file system, so that a test can make them fail (FailingDeviceFiles) and see
// that the device reports what it could not keep. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  // Each fails with the system's error ("PATH: No such file or directory";
  // kNotFound for a missing file), naming the file.
  virtual Result<std::string> Read(const std::string& path);
  // Replaces the file as WriteFileAtomically does.
  virtual Status Replace(const std::string& path, const std::string& data);
  // Appends `line` in one write, creating the file when missing.
  virtual Status Append(const std::string& path, std::string_view line);
};

// The host's files, which every device uses unless told otherwise.
DeviceFiles& HostDeviceFiles();

// Host files that fail on request: after `operations` more succeed, every
// operation on a path ending in `name` (any, when empty) fails with the
// system error number `error`.
class FailingDeviceFiles final : public DeviceFiles {
 public:
  void FailAfter(int64_t operations, int error, std::string name = {}) {
    name_ = std::move(name);
    error_ = error;
    remaining_.store(operations);
  }
  Result<std::string> Read(const std::string& path) override;
  Status Replace(const std::string& path, const std::string& data) override;
  Status Append(const std::string& path, std::string_view line) override;

 private:
  Status Admit(const std::string& path);
  std::atomic<int64_t> remaining_{-1};
  std::string name_;
  int error_ = 0;
};

}  // namespace platform
