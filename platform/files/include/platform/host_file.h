// Host files and folders: a thin layer over the operating system.
//
// Paths are host paths in UTF-8. Every failure is a Status whose message
// says what failed on which path and the system's reason ("cannot read x:
// No such file or directory"), its code the kind of failure (a missing file,
// a missing folder on the way, a folder not empty...). Nothing here knows
// about emulated devices: the device layer resolves device paths to host
// paths and then uses these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

enum class Access { kRead, kReadWrite };

enum class Disposition {
  kOpenExisting,  // fails when missing
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails when present
  kOpenAlways,    // opens or creates
};

// An open host file. Movable, closes on destruction. Not thread-safe.
// Opening, seeking, locking and syncing report a Status; the reads and
// writes, called in loops, return counts and leave the system's error number
// in error() so that they never allocate.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // "cannot open PATH: ..." when it fails (error() keeps the number too).
  Status Open(const std::string& path, Access access, Disposition disposition);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Bytes transferred (a short read only at the end of the file), or -1.
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);
  int64_t ReadAt(void* buffer, size_t count, int64_t offset);
  int64_t WriteAt(const void* buffer, size_t count, int64_t offset);

  Status Seek(int64_t position);
  int64_t Tell();  // -1 on failure
  int64_t Size();  // -1 on failure
  // The size the open found (it asks anyway, to refuse folders); -1 when
  // closed.
  int64_t SizeAtOpen() const { return size_at_open_; }
  Status Truncate(int64_t size);
  Status Sync();

  // Advisory whole-file lock held by this open file (not by the process):
  // many shared holders or one exclusive holder. Never waits; kBusy when
  // another holder is in the way. kNone releases.
  enum class Lock { kNone, kShared, kExclusive };
  Status TryLock(Lock lock);

  // The system error number of the last failure.
  int error() const { return error_; }
  int fd() const { return fd_; }

 private:
  int Fail();
  Status Failed(const char* what);
  int fd_ = -1;
  int error_ = 0;
  int64_t size_at_open_ = -1;
  std::string path_;  // for messages
};

struct HostEntry {
  std::string name;
  bool directory = false;
  bool read_only = false;  // the owner may not write it
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// The entries of a folder sorted by name, without "." and "..".
Result<std::vector<HostEntry>> ListDirectory(const std::string& path);
// Facts about one path (its name is the last component); kNotFound when
// missing, kPathNotFound when a folder on the way is missing or a file.
Result<HostEntry> StatPath(const std::string& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// True iff the last component of `path` is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::string& path);

Status RemoveFile(const std::string& path);
Status MakeDirectory(const std::string& path);
// Creates missing parents too; a failure names `path`.
Status MakeDirectories(const std::string& path);
// kNotEmpty while the folder holds entries.
Status RemoveDirectory(const std::string& path);
// Removes a folder and everything below it; a missing path is not an error.
Status RemoveTree(const std::string& path);
// Replaces `to` atomically when it exists.
Status RenamePath(const std::string& from, const std::string& to);
Status SetReadOnly(const std::string& path, bool read_only);

// Writes `data` to `path` through a new file beside it, synced and renamed
// over it, then syncs the folder: readers see the old or the new content,
// never a part, and the new content survives a power loss once this returns
// ok. An existing file keeps its permissions. On any failure the old content
// stays, unless only the final folder sync failed.
Status WriteFileAtomically(const std::string& path, const std::string& data);
// Flushes the folder holding `path` (its names) to the disk.
Status SyncFolderOf(const std::string& path);

// WriteFileAtomically a piece at a time, for outputs too large to hold: the
// pieces go to a new file beside `path`, which takes its place at Commit, as
// durably and with the permissions WriteFileAtomically gives. Dropped
// without Commit (or after a failure), the new file is removed and `path`
// is left as it was. Every call fails after a failure, with the first one
// ("cannot write PATH: No space left on device").
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  Status Open(const std::string& path);
  Status Write(const void* data, size_t count);
  Status Write(const std::string& data) { return Write(data.data(), data.size()); }
  Status Commit();
  // The first failure; ok while there is none.
  const Status& status() const { return status_; }

 private:
  Status Fail(int failure, const std::string& what);
  Status Closed() const;
  void Discard();
  std::string path_, temp_;
  int fd_ = -1;
  Status status_;
  bool existed_ = false;
  unsigned mode_ = 0;
};
Result<std::string> ReadWholeFile(const std::string& path);

// A new private folder (mode 0700) with a unique name under the system's
// temporary folder, e.g. /tmp/<prefix>XXXXXX; its path.
Result<std::string> MakeUniqueTempDirectory(const std::string& prefix);

// The running program's own file.
std::string ProgramPath();

// A message for a system error number.
std::string ErrorText(int error);

}  // namespace platform
