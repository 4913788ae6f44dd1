// The process-wide file system that the framework's streams and file
// operations go through.
//
// A program chooses its file system first thing: programs that run on an
// emulated device install the device's (device paths such as
// "\Storage Card\Kelbrin\Kelbrin.rdb"), host tools install HostFileSystem()
// (host paths, where both "/" and "\" separate folders). Tests install either,
// or a FaultyFileSystem around one, through ScopedFileSystem.
//
// Paths and names cross this interface as UTF-16, as they do on the device;
// implementations convert to the host's UTF-8 names at their boundary. Open
// reports a Status whose code() tells the FsStatus apart (FsStatusFromCode);
// every other operation reports an FsStatus, kOk being success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"
#include "platform/status.h"

namespace platform {

// Attribute bits as the device reports them.
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeVolume = 0x08;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kAttributeTemporary = 0x100;
// The path's last component is a symbolic link; the other bits describe what
// it leads to. Writers that must stay inside a folder refuse to go through one.
inline constexpr uint32_t kAttributeLink = 0x400;
// A storage card's folder reports both.
inline constexpr uint32_t kAttributeCard = kAttributeDirectory | kAttributeTemporary;

enum class FsStatus {
  kOk,
  kFileNotFound,      // the last component is missing
  kPathNotFound,      // a folder on the way is missing, or the path cannot name anything
  kAccessDenied,      // read-only, a folder where a file was expected, no permission
  kSharingViolation,  // open for writing elsewhere, or a running program's file
  kAlreadyExists,
  kNotEmpty,
  kDiskFull,
  kIoError,
};

// A short English text for messages ("file not found").
const char* FsStatusText(FsStatus status);
// The status for a system error number (one place converts errno).
FsStatus StatusFromErrno(int error);
// The same failure as a Status: "WHAT: disk full", with the file it is about.
Status ToStatus(FsStatus status, const std::string& what, std::string file = {});
// One code for each status, so that a caller can tell them apart again
// (FsStatusFromCode gives back the status; codes no file system reports
// come back as kIoError).
StatusCode StatusCodeFromFs(FsStatus status);
FsStatus FsStatusFromCode(StatusCode code);
// Why `path` did not open: "cannot open PATH: file not found", naming PATH.
Status OpenFailure(FsStatus status, std::u16string_view path);

// An open file. Positions are explicit; the file keeps none. Not thread-safe.
class File {
 public:
  virtual ~File() = default;
  // Bytes read at `offset`: fewer only at the end of the file; -1 on failure.
  virtual int64_t ReadAt(void* buffer, size_t count, int64_t offset) = 0;
  // True iff all `count` bytes were written at `offset`.
  virtual bool WriteAt(const void* buffer, size_t count, int64_t offset) = 0;
  // -1 on failure.
  virtual int64_t Size() = 0;
  // Truncates or extends (with zeros).
  virtual bool SetSize(int64_t size) = 0;
  // Returns once what was written has reached the disk. Files that hold
  // nothing a power cut could lose keep this default.
  virtual bool Sync() { return true; }
  // What the last failing call of this file met.
  FsStatus status() const { return status_; }
  // The system's error number behind status() (for a message such as "File
  // too large"), 0 when the failure has none (one a test injected).
  int system_error() const { return system_error_; }

 protected:
  FsStatus status_ = FsStatus::kOk;
  int system_error_ = 0;
};

struct OpenOptions {
  bool write = false;  // read and write access; otherwise read only
  Disposition disposition = Disposition::kOpenExisting;
  bool sequential = false;  // an access-pattern hint
  // While the file stays open, nobody else may open it this way for writing;
  // others may still read it. A write open of this kind also fails
  // (kSharingViolation) while anyone else holds the file this way.
  bool keep_writers_out = false;
};

struct FindEntry {
  std::u16string name;
  uint32_t attributes = 0;
  int64_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens or creates a file. Others may read a file while it is open, never
  // write, delete or rename it: opening for writing (creating over a file
  // included) a file open elsewhere, and deleting or moving one, fail with
  // kSharingViolation, and the file stays as it was (ReplaceFile says what
  // it allows). A read-only file cannot be opened for writing. A failure
  // names the path (OpenFailure).
  virtual Result<std::unique_ptr<File>> Open(std::u16string_view path,
                                             const OpenOptions& options) = 0;
  // The attributes of a file or folder. A trailing separator is allowed only
  // on a folder.
  virtual FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) = 0;
  // The entries of a folder whose names match the pattern's last component
  // (wildcards * and ?, case-insensitive, "*.*" matches every name), sorted by
  // name, never "." or "..". A missing folder gives kPathNotFound; an existing
  // folder without matches gives kOk and no entries.
  virtual FsStatus Find(std::u16string_view pattern, std::vector<FindEntry>* entries) = 0;
  // One file; a read-only file is not deleted (kAccessDenied).
  virtual FsStatus DeleteFile(std::u16string_view path) = 0;
  // One folder; the parent must exist.
  virtual FsStatus CreateDirectory(std::u16string_view path) = 0;
  // One empty folder.
  virtual FsStatus RemoveDirectory(std::u16string_view path) = 0;
  // Renames a file or folder; fails with kAlreadyExists when `to` exists.
  virtual FsStatus MoveFile(std::u16string_view from, std::u16string_view to) = 0;
  // Renames the file `from` to `to`, replacing a file at `to` in one step, so
  // that `to` holds the old or the new file, never a part. `from` may not be
  // open anywhere (kSharingViolation). A folder, a read-only file or a
  // running program's file at `to` is not replaced; a file merely open there
  // is, and its holders go on with the content they opened. A symbolic link
  // at `to` is itself replaced; what it leads to is untouched. This default
  // deletes, then moves; file systems override it with a single step.
  virtual FsStatus ReplaceFile(std::u16string_view from, std::u16string_view to);
  // Copies a file's bytes; replaces `to` unless `fail_if_exists`.
  virtual FsStatus CopyFile(std::u16string_view from, std::u16string_view to,
                            bool fail_if_exists) = 0;
  // The running program's own file, in this file system's paths.
  virtual std::u16string ProgramPath() = 0;
  // Returns once the names in a folder (files made, renamed or deleted there)
  // have reached the disk. File systems without such a notion keep this
  // default.
  virtual FsStatus SyncFolder(std::u16string_view path);
};

// The installed file system. Asserts that a program has installed one.
FileSystem& CurrentFileSystem();
// The installed file system, or null when none is (for libraries that fall
// back to the host's).
FileSystem* InstalledFileSystem();
// Installs `fs` (borrowed; it must outlive its use) and returns the previous
// one, or null. Thread-safe, but meant for program start and tests.
FileSystem* InstallFileSystem(FileSystem* fs);

// Host paths: "/" and "\" both separate folders; names are UTF-8 on disk.
FileSystem& HostFileSystem();

// Installs a file system for a scope (a test) and restores the previous one.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs) : previous_(InstallFileSystem(&fs)) {}
  ~ScopedFileSystem() { InstallFileSystem(previous_); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Opens a host file for a FileSystem implementation: applies the read-only
// rule, the single-writer lock and the sequential hint. A failure names the
// host path.
Result<std::unique_ptr<File>> OpenHostFile(const std::string& host_path,
                                           const OpenOptions& options);
// kSharingViolation when a file system has the host file open (for reading
// or writing), so that it may not be deleted or renamed; kOk otherwise.
FsStatus CheckNotInUse(const std::string& host_path);
// Renames host file `from` over `to` (ReplaceFile's rules).
FsStatus ReplaceHostFile(const std::string& from, const std::string& to);
// Copies host file `from` to `to` through OpenHostFile.
FsStatus CopyHostFile(const std::string& from, const std::string& to, bool fail_if_exists);

}  // namespace platform
