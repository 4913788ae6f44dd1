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

namespace platform {

class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  // Each returns false with the system's error number in *error.
  virtual bool Read(const std::string& path, std::string* data, int* error);
  // Replaces the file as WriteFileAtomically does.
  virtual bool Replace(const std::string& path, const std::string& data, int* error);
  // Appends `line` in one write, creating the file when missing.
  virtual bool Append(const std::string& path, std::string_view line, int* error);
};

// The host's files, which every device uses unless told otherwise.
DeviceFiles& HostDeviceFiles();

// Host files that fail on request: after `operations` more succeed, every
// operation on a path ending in `name` (any, when empty) fails with `error`.
class FailingDeviceFiles final : public DeviceFiles {
 public:
  void FailAfter(int64_t operations, int error, std::string name = {}) {
    name_ = std::move(name);
    error_ = error;
    remaining_.store(operations);
  }
  bool Read(const std::string& path, std::string* data, int* error) override;
  bool Replace(const std::string& path, const std::string& data, int* error) override;
  bool Append(const std::string& path, std::string_view line, int* error) override;

 private:
  bool Admit(const std::string& path, int* error);
  std::atomic<int64_t> remaining_{-1};
  std::string name_;
  int error_ = 0;
};

}  // namespace platform
