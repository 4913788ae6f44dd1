/*
 * Reads, atomically replaces and appends host files, turning each errno into a Status that carries
 * the path. FailingDeviceFiles runs each of the three through Admit first and only reaches the
 * host file when Admit passes.
 */
#include "platform/device_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_file.h"

namespace platform {

Result<std::string> DeviceFiles::Read(const std::string& path) {
  std::string data;
  int error = 0;
  if (!ReadWholeFile(path, &data, &error)) return Status::FromErrno(error, path, path);
  return data;
}

Status DeviceFiles::Replace(const std::string& path, const std::string& data) {
  int error = 0;
  if (!WriteFileAtomically(path, data, &error)) return Status::FromErrno(error, path, path);
  return Status();
}

Status DeviceFiles::Append(const std::string& path, std::string_view line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Status::FromErrno(errno, path, path);
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // A write that returns fewer bytes than asked is reported as ENOSPC.
  const int error = n == static_cast<ssize_t>(line.size()) ? 0 : (n < 0 ? errno : ENOSPC);
  ::close(fd);
  if (error != 0) return Status::FromErrno(error, path, path);
  return Status();
}

DeviceFiles& HostDeviceFiles() {
  // One shared instance, built on first use and kept for the rest of the process.
  static DeviceFiles host;
  return host;
}

// Paths that do not end with `name_` always pass; an empty `name_` matches every path.
Status FailingDeviceFiles::Admit(const std::string& path) {
  if (!name_.empty() && (path.size() < name_.size() ||
                         path.compare(path.size() - name_.size(), name_.size(), name_) != 0)) {
    return Status();
  }
  // A countdown shared between threads: each passing call lowers it by one while it is positive.
  // With 2, calls 1 and 2 pass and every later call fails with `error_`. A negative count never
  // fails.
  int64_t left = remaining_.load();
  while (left > 0 && !remaining_.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 0) return Status();
  return Status::FromErrno(error_, path, path);
}

Result<std::string> FailingDeviceFiles::Read(const std::string& path) {
  if (Status admitted = Admit(path); !admitted.ok()) return admitted;
  return DeviceFiles::Read(path);
}

Status FailingDeviceFiles::Replace(const std::string& path, const std::string& data) {
  if (Status admitted = Admit(path); !admitted.ok()) return admitted;
  return DeviceFiles::Replace(path, data);
}

Status FailingDeviceFiles::Append(const std::string& path, std::string_view line) {
  if (Status admitted = Admit(path); !admitted.ok()) return admitted;
  return DeviceFiles::Append(path, line);
}

}  // namespace platform
