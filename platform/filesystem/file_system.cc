#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/unicode.h"

namespace platform {
namespace {

std::atomic<FileSystem*> g_current{nullptr};

// A host file opened through OpenHostFile.
class HostOpenedFile final : public File {
 public:
  explicit HostOpenedFile(HostFile file) : file_(std::move(file)) {}

  int64_t ReadAt(void* buffer, size_t count, int64_t offset) override {
    const int64_t n = file_.ReadAt(buffer, count, offset);
    if (n < 0) Failed(file_.error());
    return n;
  }
  bool WriteAt(const void* buffer, size_t count, int64_t offset) override {
    const int64_t n = file_.WriteAt(buffer, count, offset);
    if (n == static_cast<int64_t>(count)) return true;
    // A short write without an error number is a full disk.
    Failed(n < 0 ? file_.error() : ENOSPC);
    return false;
  }
  int64_t Size() override {
    const int64_t n = file_.Size();
    if (n < 0) Failed(file_.error());
    return n;
  }
  bool SetSize(int64_t size) override {
    if (size >= 0 && file_.Truncate(size).ok()) return true;
    Failed(size < 0 ? EINVAL : file_.error());
    return false;
  }
  bool Sync() override {
    if (file_.Sync().ok()) return true;
    Failed(file_.error());
    return false;
  }

 private:
  void Failed(int error) {
    system_error_ = error;
    status_ = StatusFromErrno(error);
  }

  HostFile file_;
};

// Sharing: others may read a file while it is open, never write, delete or
// rename it. Every open file holds a shared lock on the presence byte; a
// writer also holds the writer byte alone, and may only open a file nobody
// else has open. Deleting or renaming asks whether anyone holds the presence
// byte. The bytes lie far beyond any file's end; open file description locks
// belong to the open file, not the process, so two opens in one process
// meet like two processes do.
constexpr off_t kPresenceByte = off_t{1} << 62;
constexpr off_t kWriterByte = kPresenceByte + 1;

bool LockByte(int fd, int command, short type, off_t byte, struct flock* lock) {
  *lock = {};
  lock->l_type = type;
  lock->l_whence = SEEK_SET;
  lock->l_start = byte;
  lock->l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, command, lock);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// True when nobody but `fd` itself has the file open (or when that cannot be
// told, as for a folder).
bool NobodyElseHasItOpen(int fd) {
  struct flock probe;
  return !LockByte(fd, F_OFD_GETLK, F_WRLCK, kPresenceByte, &probe) || probe.l_type == F_UNLCK;
}

bool TakeSharingLocks(int fd, bool write) {
  struct flock lock;
  if (write &&
      (!LockByte(fd, F_OFD_SETLK, F_WRLCK, kWriterByte, &lock) || !NobodyElseHasItOpen(fd)))
    return false;
  return LockByte(fd, F_OFD_SETLK, F_RDLCK, kPresenceByte, &lock);
}

}  // namespace

FsStatus CheckNotInUse(const std::string& host_path) {
  // A link is deleted or renamed itself: what it leads to is not asked.
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FsStatus::kOk;  // missing, a link, or unreadable: the operation tells
  const bool unused = NobodyElseHasItOpen(fd);
  ::close(fd);
  return unused ? FsStatus::kOk : FsStatus::kSharingViolation;
}

namespace {

// ENOENT says nothing about which component was missing; the device's
// callers tell a missing file from a missing folder.
FsStatus MissingStatus(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return FsStatus::kFileNotFound;
  return IsDirectory(host_path.substr(0, slash)) ? FsStatus::kFileNotFound
                                                 : FsStatus::kPathNotFound;
}

FsStatus ErrnoStatus(int error, const std::string& host_path) {
  return error == ENOENT ? MissingStatus(host_path) : StatusFromErrno(error);
}

// The same for a failed host call.
FsStatus HostStatus(const Status& failure, const std::string& host_path) {
  return failure.code() == StatusCode::kNotFound ? MissingStatus(host_path)
                                                 : FsStatusOfHost(failure);
}

uint32_t HostAttributes(const HostEntry& entry) {
  if (entry.directory) return kAttributeDirectory | (entry.read_only ? kAttributeReadOnly : 0);
  return entry.read_only ? kAttributeReadOnly : kAttributeNormal;
}

class HostFs final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(std::u16string_view path,
                                     const OpenOptions& options) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return OpenFailure(status, path);
    return OpenHostFile(host, options);
  }

  FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return status;
    const bool link = IsSymbolicLink(host);
    const Result<HostEntry> entry = StatPath(host);
    if (!entry.ok()) {
      if (!link) return HostStatus(entry.status(), host);
      *attributes = kAttributeLink | kAttributeNormal;  // leads nowhere
      return FsStatus::kOk;
    }
    *attributes = HostAttributes(*entry) | (link ? kAttributeLink : 0);
    return FsStatus::kOk;
  }

  FsStatus Find(std::u16string_view pattern, std::vector<FindEntry>* entries) override {
    entries->clear();
    std::string host;
    FsStatus status;
    if (!ToHost(pattern, &host, &status)) return status;
    const size_t slash = host.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    const std::u16string wanted =
        Utf8ToUtf16(slash == std::string::npos ? host : host.substr(slash + 1));
    if (!IsDirectory(folder)) return FsStatus::kPathNotFound;
    const Result<std::vector<HostEntry>> listing = ListDirectory(folder);
    if (!listing.ok()) return FsStatus::kPathNotFound;
    for (const HostEntry& e : *listing) {
      std::u16string name = Utf8ToUtf16(e.name);
      if (!MatchWildcard(wanted, name)) continue;
      entries->push_back({std::move(name), HostAttributes(e), e.size});
    }
    return FsStatus::kOk;
  }

  FsStatus DeleteFile(std::u16string_view path) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return status;
    const Result<HostEntry> entry = StatPath(host);
    if (!entry.ok()) return HostStatus(entry.status(), host);
    if (entry->directory || entry->read_only) return FsStatus::kAccessDenied;
    if (const FsStatus s = CheckNotInUse(host); s != FsStatus::kOk) return s;
    const Status removed = RemoveFile(host);
    return removed.ok() ? FsStatus::kOk : HostStatus(removed, host);
  }

  FsStatus CreateDirectory(std::u16string_view path) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return status;
    const Status made = MakeDirectory(host);
    if (made.ok()) return FsStatus::kOk;
    return made.code() == StatusCode::kNotFound ? FsStatus::kPathNotFound : FsStatusOfHost(made);
  }

  FsStatus RemoveDirectory(std::u16string_view path) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return status;
    const Status removed = platform::RemoveDirectory(host);
    return removed.ok() ? FsStatus::kOk : HostStatus(removed, host);
  }

  FsStatus MoveFile(std::u16string_view from, std::u16string_view to) override {
    std::string a, b;
    FsStatus status;
    if (!ToHost(from, &a, &status) || !ToHost(to, &b, &status)) return status;
    struct stat st;
    if (::lstat(a.c_str(), &st) != 0) return ErrnoStatus(errno, a);
    if (::lstat(b.c_str(), &st) == 0) return FsStatus::kAlreadyExists;
    if (const FsStatus s = CheckNotInUse(a); s != FsStatus::kOk) return s;
    const Status renamed = RenamePath(a, b);
    return renamed.ok() ? FsStatus::kOk : HostStatus(renamed, b);
  }

  FsStatus ReplaceFile(std::u16string_view from, std::u16string_view to) override {
    std::string a, b;
    FsStatus status;
    if (!ToHost(from, &a, &status) || !ToHost(to, &b, &status)) return status;
    return ReplaceHostFile(a, b);
  }

  FsStatus CopyFile(std::u16string_view from, std::u16string_view to,
                    bool fail_if_exists) override {
    std::string a, b;
    FsStatus status;
    if (!ToHost(from, &a, &status) || !ToHost(to, &b, &status)) return status;
    return CopyHostFile(a, b, fail_if_exists);
  }

  std::u16string ProgramPath() override { return Utf8ToUtf16(platform::ProgramPath()); }

  FsStatus SyncFolder(std::u16string_view path) override {
    std::string host;
    FsStatus status;
    if (!ToHost(path, &host, &status)) return status;
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, host);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? FsStatus::kOk : StatusFromErrno(error);
  }

 private:
  static bool ToHost(std::u16string_view path, std::string* host, FsStatus* status) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
      *status = FsStatus::kPathNotFound;
      return false;
    }
    *host = Utf16ToUtf8(path);
    for (char& c : *host) {
      if (c == '\\') c = '/';
    }
    return true;
  }
};

}  // namespace

FsStatus FileSystem::ReplaceFile(std::u16string_view from, std::u16string_view to) {
  uint32_t attributes = 0;
  if (const FsStatus s = GetAttributes(to, &attributes); s == FsStatus::kOk) {
    if (attributes & (kAttributeDirectory | kAttributeReadOnly)) return FsStatus::kAccessDenied;
    if (const FsStatus d = DeleteFile(to); d != FsStatus::kOk) return d;
  }
  return MoveFile(from, to);
}

StatusCode StatusCodeFromFs(FsStatus status) {
  switch (status) {
    case FsStatus::kOk:
      return StatusCode::kOk;
    case FsStatus::kFileNotFound:
      return StatusCode::kNotFound;
    case FsStatus::kPathNotFound:
      return StatusCode::kPathNotFound;
    case FsStatus::kAccessDenied:
      return StatusCode::kAccessDenied;
    case FsStatus::kSharingViolation:
      return StatusCode::kBusy;
    case FsStatus::kAlreadyExists:
      return StatusCode::kAlreadyExists;
    case FsStatus::kNotEmpty:
      return StatusCode::kNotEmpty;
    case FsStatus::kDiskFull:
      return StatusCode::kNoSpace;
    case FsStatus::kIoError:
      return StatusCode::kIoError;
  }
  return StatusCode::kIoError;
}

FsStatus FsStatusFromCode(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return FsStatus::kOk;
    case StatusCode::kNotFound:
      return FsStatus::kFileNotFound;
    case StatusCode::kPathNotFound:
      return FsStatus::kPathNotFound;
    case StatusCode::kAccessDenied:
      return FsStatus::kAccessDenied;
    case StatusCode::kBusy:
      return FsStatus::kSharingViolation;
    case StatusCode::kAlreadyExists:
      return FsStatus::kAlreadyExists;
    case StatusCode::kNotEmpty:
      return FsStatus::kNotEmpty;
    case StatusCode::kNoSpace:
      return FsStatus::kDiskFull;
    default:
      return FsStatus::kIoError;
  }
}

namespace {

Status OpenFailed(FsStatus status, const std::string& path) {
  return Status(StatusCodeFromFs(status), "cannot open " + path + ": " + FsStatusText(status),
                path);
}

}  // namespace

Status OpenFailure(FsStatus status, std::u16string_view path) {
  return OpenFailed(status, Utf16ToUtf8(path));
}

Status ToStatus(FsStatus status, const std::string& what, std::string file) {
  if (status == FsStatus::kOk) return Status();
  return Status(StatusCodeFromFs(status), what + ": " + FsStatusText(status), std::move(file));
}

FsStatus ReplaceHostFile(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return ErrnoStatus(errno, from);
  if (S_ISDIR(st.st_mode)) return FsStatus::kAccessDenied;
  if (::lstat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return FsStatus::kAccessDenied;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return FsStatus::kAccessDenied;
  }
  // The file renamed may not be open; the one replaced may, as its holders
  // go on with the content they opened (a holder that keeps others out may
  // so replace its own file in one step).
  if (const FsStatus s = CheckNotInUse(from); s != FsStatus::kOk) return s;
  const Status renamed = RenamePath(from, to);
  if (renamed.ok()) return FsStatus::kOk;
  if (renamed.code() != StatusCode::kUnsupported) return HostStatus(renamed, to);
  // Between a card and the internal store no rename reaches: copy beside the
  // target, rename that over it, then delete the source.
  const std::string beside = to + ".move";
  if (const FsStatus s = CopyHostFile(from, beside, false); s != FsStatus::kOk) {
    (void)RemoveFile(beside);
    return s;
  }
  if (const Status moved = RenamePath(beside, to); !moved.ok()) {
    (void)RemoveFile(beside);
    return HostStatus(moved, to);
  }
  const Status removed = RemoveFile(from);
  return removed.ok() ? FsStatus::kOk : FsStatusOfHost(removed);
}

const char* FsStatusText(FsStatus status) {
  switch (status) {
    case FsStatus::kOk:
      return "success";
    case FsStatus::kFileNotFound:
      return "file not found";
    case FsStatus::kPathNotFound:
      return "path not found";
    case FsStatus::kAccessDenied:
      return "access denied";
    case FsStatus::kSharingViolation:
      return "in use";
    case FsStatus::kAlreadyExists:
      return "already exists";
    case FsStatus::kNotEmpty:
      return "folder not empty";
    case FsStatus::kDiskFull:
      return "disk full";
    case FsStatus::kIoError:
      return "input/output error";
  }
  return "unknown status";
}

namespace {

// The file-system status of a host failure's code: the Status table is the one
// place errno is read, and a name the host cannot use (EINVAL) is a path that
// leads nowhere.
FsStatus FsStatusOfHostCode(StatusCode code) {
  if (code == StatusCode::kInvalidArgument) return FsStatus::kPathNotFound;
  return FsStatusFromCode(code);
}

}  // namespace

FsStatus FsStatusOfHost(const Status& failure) { return FsStatusOfHostCode(failure.code()); }

FsStatus StatusFromErrno(int error) { return FsStatusOfHostCode(StatusCodeFromErrno(error)); }

FileSystem& CurrentFileSystem() {
  FileSystem* fs = g_current.load();
  if (fs == nullptr) {
    std::fputs(
        "no file system installed: a program installs one at start "
        "(platform::InstallFileSystem)\n",
        stderr);
    assert(false && "no file system installed");
    std::abort();
  }
  return *fs;
}

FileSystem* InstalledFileSystem() { return g_current.load(); }

FileSystem* InstallFileSystem(FileSystem* fs) { return g_current.exchange(fs); }

FsStatus FileSystem::SyncFolder(std::u16string_view) { return FsStatus::kOk; }

FileSystem& HostFileSystem() {
  static HostFs host;
  return host;
}

Result<std::unique_ptr<File>> OpenHostFile(const std::string& host_path,
                                           const OpenOptions& options) {
  // Only a writer asks about the path first: a reader's open tells it all.
  if (options.write) {
    if (const Result<HostEntry> entry = StatPath(host_path);
        entry.ok() && (entry->directory || entry->read_only)) {
      return OpenFailed(FsStatus::kAccessDenied, host_path);
    }
  }
  // Truncation waits for the writer lock, so a refused writer destroys nothing.
  const bool truncate = options.disposition == Disposition::kCreateAlways;
  const Disposition disposition = truncate ? Disposition::kOpenAlways : options.disposition;
  HostFile file;
  if (!file.Open(host_path, options.write ? Access::kReadWrite : Access::kRead, disposition).ok()) {
    return OpenFailed(ErrnoStatus(file.error(), host_path), host_path);
  }
  if (!TakeSharingLocks(file.fd(), options.write)) {
    return OpenFailed(FsStatus::kSharingViolation, host_path);
  }
  // Holders that lock whole files (POI files, and what else locks them so)
  // are met as well.
  if (options.keep_writers_out) {
    // Readers hold the file shared. A writer must be its only holder, then
    // holds it shared as well, so readers may come while no writer can.
    const bool held = options.write ? file.TryLock(HostFile::Lock::kExclusive).ok() &&
                                          file.TryLock(HostFile::Lock::kShared).ok()
                                    : file.TryLock(HostFile::Lock::kShared).ok();
    if (!held) return OpenFailed(StatusFromErrno(file.error()), host_path);
  } else if (options.write && ::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
    return OpenFailed(StatusFromErrno(errno), host_path);
  }
  if (options.write) {
    if (truncate && !file.Truncate(0).ok())
      return OpenFailed(StatusFromErrno(file.error()), host_path);
  }
  // The hint steers read-ahead, which takes a file of at most the system's
  // usual window (128 KiB) whole at its first read: a reader's open of such a
  // file skips the call. A writer's file may grow, so it keeps the hint.
  constexpr int64_t kReadAheadWindow = 128 * 1024;
  if (options.write || file.SizeAtOpen() < 0 || file.SizeAtOpen() > kReadAheadWindow)
    ::posix_fadvise(file.fd(), 0, 0,
                    options.sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
  return std::unique_ptr<File>(std::make_unique<HostOpenedFile>(std::move(file)));
}

FsStatus CopyHostFile(const std::string& from, const std::string& to, bool fail_if_exists) {
  Result<std::unique_ptr<File>> opened =
      OpenHostFile(from, {false, Disposition::kOpenExisting, true});
  if (!opened.ok()) return FsStatusFromCode(opened.status().code());
  std::unique_ptr<File> in = std::move(*opened);
  opened = OpenHostFile(
      to, {true, fail_if_exists ? Disposition::kCreateNew : Disposition::kCreateAlways, true});
  if (!opened.ok()) return FsStatusFromCode(opened.status().code());
  std::unique_ptr<File> out = std::move(*opened);
  std::vector<char> buffer(1 << 16);
  for (int64_t offset = 0;;) {
    const int64_t n = in->ReadAt(buffer.data(), buffer.size(), offset);
    if (n < 0) return in->status();
    if (n == 0) return FsStatus::kOk;
    if (!out->WriteAt(buffer.data(), static_cast<size_t>(n), offset)) return out->status();
    offset += n;
  }
}

}  // namespace platform
