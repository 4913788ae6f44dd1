#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {
namespace {

bool Report(int* error, bool ok) {
  if (error) *error = ok ? 0 : errno;
  return ok;
}

HostEntry EntryFrom(const std::string& name, const struct stat& st) {
  HostEntry entry;
  entry.name = name;
  entry.directory = S_ISDIR(st.st_mode);
  entry.read_only = (st.st_mode & S_IWUSR) == 0;
  entry.size = st.st_size;
  entry.modified = st.st_mtime;
  return entry;
}

}  // namespace

HostFile::~HostFile() { Close(); }

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
  }
  return *this;
}

int HostFile::Fail() {
  error_ = errno;
  return -1;
}

bool HostFile::Open(const std::string& path, Access access, Disposition disposition) {
  Close();
  int flags = O_CLOEXEC | (access == Access::kRead ? O_RDONLY : O_RDWR);
  switch (disposition) {
    case Disposition::kOpenExisting:
      break;
    case Disposition::kCreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
  }
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    error_ = EISDIR;
    return false;
  }
  error_ = 0;
  return true;
}

void HostFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t HostFile::Read(void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t HostFile::Write(const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t HostFile::ReadAt(void* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t HostFile::WriteAt(const void* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, count - done,
                               static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool HostFile::Seek(int64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return Fail(), false;
  return true;
}

int64_t HostFile::Tell() {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  return at < 0 ? Fail() : static_cast<int64_t>(at);
}

int64_t HostFile::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return Fail();
  return st.st_size;
}

bool HostFile::Truncate(int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(), false;
  return true;
}

bool HostFile::TryLock(Lock lock) {
  const int op =
      lock == Lock::kNone ? LOCK_UN : (lock == Lock::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd_, op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(), false;
  return true;
}

bool HostFile::Sync() {
  if (::fsync(fd_) != 0) return Fail(), false;
  return true;
}

bool ListDirectory(const std::string& path, std::vector<HostEntry>* entries, int* error) {
  entries->clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return Report(error, false);
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, 0) != 0) continue;  // vanished meanwhile
    entries->push_back(EntryFrom(d->d_name, st));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  if (error) *error = 0;
  return true;
}

bool StatPath(const std::string& path, HostEntry* entry, int* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Report(error, false);
  const size_t slash = path.find_last_of('/');
  *entry = EntryFrom(slash == std::string::npos ? path : path.substr(slash + 1), st);
  return Report(error, true);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool RemoveFile(const std::string& path, int* error) {
  return Report(error, ::unlink(path.c_str()) == 0);
}

bool MakeDirectory(const std::string& path, int* error) {
  return Report(error, ::mkdir(path.c_str(), 0777) == 0);
}

bool MakeDirectories(const std::string& path, int* error) {
  if (path.empty() || IsDirectory(path)) return Report(error, true);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), error))
    return false;
  if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(path)))
    return Report(error, true);
  return Report(error, false);
}

bool RemoveDirectory(const std::string& path, int* error) {
  return Report(error, ::rmdir(path.c_str()) == 0);
}

bool RemoveTree(const std::string& path, int* error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Report(error, errno == ENOENT);
  if (!S_ISDIR(st.st_mode)) return RemoveFile(path, error);
  std::vector<HostEntry> entries;
  if (!ListDirectory(path, &entries, error)) return false;
  for (const HostEntry& e : entries) {
    if (!RemoveTree(path + "/" + e.name, error)) return false;
  }
  return RemoveDirectory(path, error);
}

bool RenamePath(const std::string& from, const std::string& to, int* error) {
  return Report(error, ::rename(from.c_str(), to.c_str()) == 0);
}

bool SetReadOnly(const std::string& path, bool read_only, int* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Report(error, false);
  mode_t mode = st.st_mode & 07777;
  mode = read_only ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return Report(error, ::chmod(path.c_str(), mode) == 0);
}

bool SyncFolderOf(const std::string& path, int* error) {
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Report(error, false);
  bool ok = ::fsync(fd) == 0;
  const int failure = errno;
  ::close(fd);
  errno = failure;
  return Report(error, ok);
}

bool WriteFileAtomically(const std::string& path, const std::string& data, int* error) {
  AtomicFileWriter writer;
  const bool ok = writer.Open(path) && writer.Write(data) && writer.Commit();
  if (error) *error = writer.error();
  errno = writer.error();
  return ok;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Fail(int failure) {
  if (error_ == 0) error_ = failure != 0 ? failure : EIO;
  Discard();
  return false;
}

void AtomicFileWriter::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

bool AtomicFileWriter::Open(const std::string& path) {
  Discard();
  error_ = 0;
  path_ = path;
  // A file that is there keeps its permissions; a new one gets what the
  // process's mask leaves of read and write for everyone, as any new file.
  struct stat st;
  existed_ = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_ = existed_ ? st.st_mode & 07777 : 0;
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; fd_ < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    temp_ = path + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 16)) return Fail(errno);
  }
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t count) {
  if (fd_ < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < count;) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(errno);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) return false;
  if ((existed_ && ::fchmod(fd_, mode_) != 0) || ::fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temp_.c_str());
    return Fail(failure);
  }
  // The rename lasts only once the folder that holds the name is on disk.
  int failure = 0;
  if (!SyncFolderOf(path_, &failure)) return Fail(failure);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* data, int* error) {
  HostFile file;
  if (!file.Open(path, Access::kRead, Disposition::kOpenExisting)) {
    if (error) *error = file.error();
    return false;
  }
  data->clear();
  char buffer[65536];
  for (;;) {
    const int64_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) {
      if (error) *error = file.error();
      return false;
    }
    if (n == 0) break;
    data->append(buffer, static_cast<size_t>(n));
  }
  if (error) *error = 0;
  return true;
}

bool MakeUniqueTempDirectory(const std::string& prefix, std::string* path, int* error) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Report(error, false);
  *path = pattern;
  return Report(error, true);
}

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
