/*
 * Wraps POSIX calls for the platform's file layer. HostFile owns one descriptor; its transfer
 * methods retry EINTR and short transfers, and its int64_t methods return -1 after storing errno
 * in error_. The free functions work on paths and turn errno into a Status through Failure.
 * AtomicFileWriter writes to a uniquely named temporary file next to the target, then syncs it,
 * renames it over the target and syncs the folder, so readers see either the old file or the
 * complete new one. ListDirectory, MakeDirectories and RemoveTree build on each other to walk and
 * change folder trees.
 */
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

// The failure errno names, as "cannot VERB PATH: reason".
Status Failure(const std::string& what, const std::string& path, int error = errno) {
  // The default argument reads errno at the call, so the call has to come right after the failing
  // system call.
  return Status::FromErrno(error, what + " " + path, path);
}

HostEntry EntryFrom(const std::string& name, const struct stat& st) {
  HostEntry entry;
  entry.name = name;
  entry.directory = S_ISDIR(st.st_mode);
  // Only the owner's write bit decides read_only.
  entry.read_only = (st.st_mode & S_IWUSR) == 0;
  entry.size = st.st_size;
  entry.modified = st.st_mtime;
  return entry;
}

}  // namespace

HostFile::~HostFile() { Close(); }

// The moved-from object is left closed, with fd_ at -1, so its destructor closes nothing.
HostFile::HostFile(HostFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      size_at_open_(std::exchange(other.size_at_open_, -1)),
      path_(std::move(other.path_)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // Without this check, a self-move would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    size_at_open_ = std::exchange(other.size_at_open_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

// Fail serves the int64_t methods and Failed the Status methods; both keep errno for error().
int HostFile::Fail() {
  error_ = errno;
  return -1;
}

Status HostFile::Failed(const char* what) {
  error_ = errno;
  return Failure(what, path_, error_);
}

Status HostFile::Open(const std::string& path, Access access, Disposition disposition) {
  // Any earlier file is closed first, even if the new open then fails.
  Close();
  path_ = path;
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
    // New files get 0666 less the process mask.
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return Failed("cannot open");
  struct stat st;
  const bool known = fstat(fd_, &st) == 0;
  // A directory opened read-only succeeds under POSIX, so it is refused here as EISDIR.
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
    return Failed("cannot open");
  }
  // Left at -1 when fstat failed.
  size_at_open_ = known ? static_cast<int64_t>(st.st_size) : -1;
  error_ = 0;
  return Status();
}

void HostFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_at_open_ = -1;
}

int64_t HostFile::Read(void* buffer, size_t count) {
  size_t done = 0;
  // Loops until count bytes are read or end of file, so a short result means end of file.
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

// pread and pwrite do not move the file position, so ReadAt and WriteAt do not disturb Read, Write
// or Tell.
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

Status HostFile::Seek(int64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return Failed("cannot seek in");
  return Status();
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

Status HostFile::Truncate(int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Failed("cannot truncate");
  return Status();
}

Status HostFile::TryLock(Lock lock) {
  // The conditional binds looser than '|', so LOCK_NB applies only to shared and exclusive locks.
  // A lock held elsewhere makes the call fail at once instead of waiting.
  const int op =
      lock == Lock::kNone ? LOCK_UN : (lock == Lock::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd_, op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Failed("cannot lock");
  return Status();
}

Status HostFile::Sync() {
  if (::fsync(fd_) != 0) return Failed("cannot sync");
  return Status();
}

// Sorting by byte-wise name makes the order independent of the filesystem.
Result<std::vector<HostEntry>> ListDirectory(const std::string& path) {
  std::vector<HostEntry> entries;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return Failure("cannot list", path);
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, 0) != 0) continue;  // vanished meanwhile
    entries.push_back(EntryFrom(d->d_name, st));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  return entries;
}

// stat follows symbolic links; the entry's name is the last path component.
Result<HostEntry> StatPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failure("cannot examine", path);
  const size_t slash = path.find_last_of('/');
  return EntryFrom(slash == std::string::npos ? path : path.substr(slash + 1), st);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat, so the link itself is examined.
bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Failure("cannot remove", path);
  return Status();
}

Status MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return Failure("cannot create", path);
  return Status();
}

namespace {

// 0 or the errno that stopped it.
int MakeDirectoriesErrno(const std::string& path) {
  // Recurses up to the topmost missing parent first. For example, "a/b/c" creates "a", then "a/b",
  // then "a/b/c". slash > 0 stops the recursion at "/" for absolute paths.
  if (path.empty() || IsDirectory(path)) return 0;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeDirectoriesErrno(path.substr(0, slash)); error != 0) return error;
  }
  // EEXIST counts as success only if the path is a directory, for example one another process made
  // meanwhile.
  if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(path))) return 0;
  return errno;
}

}  // namespace

Status MakeDirectories(const std::string& path) {
  if (const int error = MakeDirectoriesErrno(path); error != 0) {
    return Failure("cannot create", path, error);
  }
  return Status();
}

Status RemoveDirectory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return Failure("cannot remove", path);
  return Status();
}

Status RemoveTree(const std::string& path) {
  struct stat st;
  // lstat, so a symbolic link is removed as a link and its target is left alone; a path that is
  // already gone counts as removed.
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? Status() : Failure("cannot remove", path);
  }
  if (!S_ISDIR(st.st_mode)) return RemoveFile(path);
  Result<std::vector<HostEntry>> entries = ListDirectory(path);
  if (!entries.ok()) return entries.status();
  // Children are removed depth-first, and the first failure stops the walk.
  for (const HostEntry& e : *entries) {
    if (Status removed = RemoveTree(path + "/" + e.name); !removed.ok()) return removed;
  }
  return RemoveDirectory(path);
}

Status RenamePath(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Status::FromErrno(errno, "cannot rename " + from + " to " + to, to);
  }
  return Status();
}

Status SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failure("cannot change", path);
  // Keeps the permission, setuid, setgid and sticky bits.
  mode_t mode = st.st_mode & 07777;
  // Marking read-only clears all three write bits, but clearing it restores only the owner's.
  mode = read_only ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) != 0) return Failure("cannot change", path);
  return Status();
}

Status SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // The folder of "f" is ".", and the folder of "/f" is "/".
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot sync", folder);
  const bool ok = ::fsync(fd) == 0;
  // errno is saved before close can change it.
  const int failure = errno;
  ::close(fd);
  if (!ok) return Failure("cannot sync", folder, failure);
  return Status();
}

Status WriteFileAtomically(const std::string& path, const std::string& data) {
  AtomicFileWriter writer;
  if (Status s = writer.Open(path); !s.ok()) return s;
  if (Status s = writer.Write(data); !s.ok()) return s;
  return writer.Commit();
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Only the first failure is kept, so later calls return it; failure 0 becomes EIO so that the
// Status is never a success.
Status AtomicFileWriter::Fail(int failure, const std::string& what) {
  if (status_.ok()) status_ = Failure(what, path_, failure != 0 ? failure : EIO);
  Discard();
  return status_;
}

// A call after a failure repeats it; one without Open says so.
Status AtomicFileWriter::Closed() const {
  if (!status_.ok()) return status_;
  return Status(StatusCode::kInvalidArgument, "cannot write " + path_ + ": not open", path_);
}

void AtomicFileWriter::Discard() {
  // After Commit, fd_ is already -1, so the renamed file is never unlinked here.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

Status AtomicFileWriter::Open(const std::string& path) {
  Discard();
  status_ = Status();
  path_ = path;
  // A file that is there keeps its permissions; a new one gets what the
  // process's mask leaves of read and write for everyone, as any new file.
  struct stat st;
  // Only an existing regular file passes on its mode.
  existed_ = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_ = existed_ ? st.st_mode & 07777 : 0;
  static std::atomic<uint32_t> counter{0};
  // Names take the form "path.PID-N.tmp" with a counter shared by all writers in the process;
  // EEXIST is retried up to 17 attempts in all.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    temp_ = path + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 16)) return Fail(errno, "cannot write");
  }
  return Status();
}

Status AtomicFileWriter::Write(const void* data, size_t count) {
  if (fd_ < 0) return Closed();
  const auto* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < count;) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // write returning 0 is treated as ENOSPC so that the loop cannot spin.
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC, "cannot write");
    done += static_cast<size_t>(n);
  }
  return Status();
}

Status AtomicFileWriter::Commit() {
  if (fd_ < 0) return Closed();
  // The old mode is set before fsync so that it is on disk with the data.
  if ((existed_ && ::fchmod(fd_, mode_) != 0) || ::fsync(fd_) != 0) {
    return Fail(errno, "cannot write");
  }
  // fd_ is cleared first so that a failure here does not lead Discard to close it again; the
  // temporary file is unlinked by hand instead.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temp_.c_str());
    return Fail(failure, "cannot write");
  }
  // The rename lasts only once the folder that holds the name is on disk.
  if (Status synced = SyncFolderOf(path_); !synced.ok()) {
    if (status_.ok()) status_ = synced;
    return status_;
  }
  return Status();
}

Result<std::string> ReadWholeFile(const std::string& path) {
  HostFile file;
  if (!file.Open(path, Access::kRead, Disposition::kOpenExisting).ok()) {
    return Failure("cannot read", path, file.error());
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    // Reads in 64 KiB chunks until Read returns 0 at end of file.
    const int64_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) return Failure("cannot read", path, file.error());
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

Result<std::string> MakeUniqueTempDirectory(const std::string& prefix) {
  const char* base = getenv("TMPDIR");
  // Uses TMPDIR unless it is unset or empty; mkdtemp replaces the XXXXXX and creates the folder
  // with mode 0700.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Failure("cannot create", pattern);
  return pattern;
}

std::string ProgramPath() {
  char buffer[4096];
  // Linux only; the string is built from n because readlink adds no terminator, and an empty
  // result means failure.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
