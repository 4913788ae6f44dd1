#include "platform/device_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_file.h"

namespace platform {

bool DeviceFiles::Read(const std::string& path, std::string* data, int* error) {
  return ReadWholeFile(path, data, error);
}

bool DeviceFiles::Replace(const std::string& path, const std::string& data, int* error) {
  return WriteFileAtomically(path, data, error);
}

bool DeviceFiles::Append(const std::string& path, std::string_view line, int* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  *error = n == static_cast<ssize_t>(line.size()) ? 0 : (n < 0 ? errno : ENOSPC);
  ::close(fd);
  return *error == 0;
}

DeviceFiles& HostDeviceFiles() {
  static DeviceFiles host;
  return host;
}

bool FailingDeviceFiles::Admit(const std::string& path, int* error) {
  if (!name_.empty() && (path.size() < name_.size() ||
                         path.compare(path.size() - name_.size(), name_.size(), name_) != 0)) {
    return true;
  }
  int64_t left = remaining_.load();
  while (left > 0 && !remaining_.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 0) return true;
  *error = error_;
  return false;
}

bool FailingDeviceFiles::Read(const std::string& path, std::string* data, int* error) {
  return Admit(path, error) && DeviceFiles::Read(path, data, error);
}

bool FailingDeviceFiles::Replace(const std::string& path, const std::string& data, int* error) {
  return Admit(path, error) && DeviceFiles::Replace(path, data, error);
}

bool FailingDeviceFiles::Append(const std::string& path, std::string_view line, int* error) {
  return Admit(path, error) && DeviceFiles::Append(path, line, error);
}

}  // namespace platform
