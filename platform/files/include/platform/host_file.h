// Host files and folders: a thin layer over the operating system.
//
// Paths are host paths in UTF-8. Every failure is reported as a result, with
// the system's error number kept for a message (ErrorText). Nothing here
// knows about emulated devices: the device layer resolves device paths to
// host paths and then uses these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class Access { kRead, kReadWrite };

enum class Disposition {
  kOpenExisting,  // fails when missing
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails when present
  kOpenAlways,    // opens or creates
};

// An open host file. Movable, closes on destruction. Not thread-safe.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Returns true iff the file is open; otherwise error() says why.
  bool Open(const std::string& path, Access access, Disposition disposition);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Bytes transferred (a short read only at the end of the file), or -1.
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);
  int64_t ReadAt(void* buffer, size_t count, int64_t offset);
  int64_t WriteAt(const void* buffer, size_t count, int64_t offset);

  bool Seek(int64_t position);
  int64_t Tell();
  int64_t Size();
  bool Truncate(int64_t size);
  bool Sync();

  // Advisory whole-file lock held by this open file (not by the process):
  // many shared holders or one exclusive holder. Never waits; returns false
  // when another holder is in the way. kNone releases.
  enum class Lock { kNone, kShared, kExclusive };
  bool TryLock(Lock lock);

  int error() const { return error_; }
  int fd() const { return fd_; }

 private:
  int Fail();
  int fd_ = -1;
  int error_ = 0;
};

struct HostEntry {
  std::string name;
  bool directory = false;
  bool read_only = false;  // the owner may not write it
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// The entries of a folder sorted by name, without "." and "..".
bool ListDirectory(const std::string& path, std::vector<HostEntry>* entries, int* error = nullptr);
// Facts about one path (its name is the last component). False when missing.
bool StatPath(const std::string& path, HostEntry* entry, int* error = nullptr);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// True iff the last component of `path` is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::string& path);

bool RemoveFile(const std::string& path, int* error = nullptr);
bool MakeDirectory(const std::string& path, int* error = nullptr);
// Creates missing parents too.
bool MakeDirectories(const std::string& path, int* error = nullptr);
bool RemoveDirectory(const std::string& path, int* error = nullptr);
// Removes a folder and everything below it; a missing path is not an error.
bool RemoveTree(const std::string& path, int* error = nullptr);
// Replaces `to` atomically when it exists.
bool RenamePath(const std::string& from, const std::string& to, int* error = nullptr);
bool SetReadOnly(const std::string& path, bool read_only, int* error = nullptr);

// Writes `data` to `path` through a new file beside it, synced and renamed
// over it, then syncs the folder: readers see the old or the new content,
// never a part, and the new content survives a power loss once this returns
// true. An existing file keeps its permissions. False on any failure (the
// old content stays, unless only the final folder sync failed).
bool WriteFileAtomically(const std::string& path, const std::string& data, int* error = nullptr);
// Flushes the folder holding `path` (its names) to the disk.
bool SyncFolderOf(const std::string& path, int* error = nullptr);
bool ReadWholeFile(const std::string& path, std::string* data, int* error = nullptr);

// A new private folder (mode 0700) with a unique name under the system's
// temporary folder, e.g. /tmp/<prefix>XXXXXX.
bool MakeUniqueTempDirectory(const std::string& prefix, std::string* path, int* error = nullptr);

// The running program's own file.
std::string ProgramPath();

// A message for a system error number.
std::string ErrorText(int error);

}  // namespace platform
