// An emulated device: a folder on the host.
//
//   device.ini    what the device is (DeviceConfig)
//   registry.reg  its registry (Registry)
//   device.log    one tab-separated line for each event without another trace
//   state.ini     what the device keeps between programs: the offset of its
//                 clock and the wave-output volume
//   root/         the device's "\"
//   run/          live state of running programs: locks of program files,
//                 the table of top-level windows
//
// Device paths are absolute and backslash-separated ("/" separates too, since
// the host could not hold it in a name). "\" is root/; a first component that
// names a present card maps to the card's host folder, which reports the
// directory and temporary attributes; "Vol:" inside a card is its volume
// device. A path holding "." or ".." does not resolve, so nothing reaches
// outside the device. Names are looked up exactly first, else without regard
// to case; a new name keeps the case it was given.
//
// A Device is a FileSystem over device paths. All operations are thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_clock.h"
#include "platform/device_config.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace platform {

// Where a device path leads.
struct ResolvedPath {
  enum Kind { kRoot, kCardRoot, kEntry, kVolume };
  Kind kind = kEntry;
  std::string host;        // host path; for kVolume the card's folder
  std::u16string card;     // the card's name when on a card
  bool exists = false;     // the host path exists
  bool directory = false;  // ... and is a folder
  bool trailing_separator = false;
  uint64_t host_device = 0;  // the existing entry's file system and inode
  uint64_t inode = 0;
};

struct SystemInformation {
  uint32_t platform_id = 3;  // Windows CE
  uint32_t version_major = 0;
  uint32_t version_minor = 0;
  std::u16string platform_type;  // "WinCE"
  std::u16string oem;
  uint32_t lcid = 0;
};

// Shell folder numbers the programs ask for.
inline constexpr int kFolderPrograms = 2;
inline constexpr int kFolderStartMenu = 11;
inline constexpr int kFolderWindows = 36;
inline constexpr int kFolderProgramFiles = 38;

// The kernel's reboot request.
inline constexpr uint32_t kKernelReboot = 0x0101003C;

class Device;
class FoldedNames;

// An open storage-card volume ("\Storage Card\Vol:"), which takes device
// control requests.
class VolumeDevice {
 public:
  // True iff the card's driver accepts `code`: the [volume] line of
  // device.ini, every request when there is none. An ejected card refuses.
  // Each request is logged: "ioctl", the volume path, the code, 1 or 0.
  bool Control(uint32_t code);

 private:
  friend class Device;
  VolumeDevice(Device& device, std::u16string card) : device_(device), card_(std::move(card)) {}
  Device& device_;
  std::u16string card_;
};

// A named event of the process's device. Setting a named event is logged.
class DeviceEvent {
 public:
  DeviceEvent(Device* device, std::u16string name, bool manual_reset, bool signalled)
      : device_(device),
        name_(std::move(name)),
        manual_reset_(manual_reset),
        signalled_(signalled) {}
  void Set();
  void Reset();
  // Waits up to `timeout_ms` (negative: for ever); true iff signalled. An
  // auto-reset event is reset by the wait that sees it.
  bool Wait(int64_t timeout_ms);
  const std::u16string& name() const { return name_; }

 private:
  Device* device_;
  const std::u16string name_;
  const bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

class Device final : public FileSystem {
 public:
  // Opens the device in `folder`. Fails with the folder's own failure when it
  // cannot be reached (kNotFound, ...), kInvalidArgument when it is not a
  // device (no device.ini or no root/), kCorrupt when its device.ini does not
  // read; the message says which, naming the folder or file.
  static Result<std::unique_ptr<Device>> Open(const std::string& folder);
  ~Device() override;

  // Absolute host folder of the device.
  const std::string& folder() const { return folder_; }
  std::string HostPath(std::string_view relative) const {
    return folder_ + "/" + std::string(relative);
  }
  // The current configuration; device.ini is read again when it changed
  // (a card inserted or ejected by another process). A device.ini that no
  // longer reads leaves the last good configuration in force.
  std::shared_ptr<const DeviceConfig> config();

  // Resolves a device path. kPathNotFound for a relative path, "." or "..",
  // a name the device cannot hold, or a missing folder on the way.
  FsStatus Resolve(std::u16string_view path, ResolvedPath* out);

  // FileSystem over device paths. Opening a running program's file for
  // writing, deleting or moving it fails with kSharingViolation.
  Result<std::unique_ptr<File>> Open(std::u16string_view path, const OpenOptions& options) override;
  FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) override;
  FsStatus Find(std::u16string_view pattern, std::vector<FindEntry>* entries) override;
  FsStatus DeleteFile(std::u16string_view path) override;
  FsStatus CreateDirectory(std::u16string_view path) override;
  FsStatus RemoveDirectory(std::u16string_view path) override;
  FsStatus MoveFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus ReplaceFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) override;
  // The device path of the running program (SetProgramPath), or empty.
  std::u16string ProgramPath() override;
  void SetProgramPath(std::u16string path);

  // Whether a running program holds the file at `host_path`.
  bool IsProgramFileLocked(const std::string& host_path);
  // The lock file that stands for a program file while it runs (named by
  // the file's inode); empty when there is no such file.
  std::string ProgramLockPath(const std::string& host_path);

  SystemInformation SystemInfo();
  // A shell folder by number; false for a number the device does not know.
  bool SpecialFolder(int number, std::u16string* path);
  // Shortcut files are text: the target's length in UTF-16 units, "#", the
  // target. Creating fails when the file exists.
  FsStatus CreateShortcut(std::u16string_view shortcut, std::u16string_view target);
  FsStatus ReadShortcut(std::u16string_view shortcut, std::u16string* target);

  Registry& registry() { return registry_; }

  // The device's local clock. Setting it keeps the new offset in state.ini
  // and logs "clock" with the time set; false for a record that names no
  // real moment, or when state.ini could not be written (nothing logged).
  LocalTime GetLocalTime();
  bool SetLocalTime(const LocalTime& time);
  // The wave-output volume (two 16-bit channels); setting logs "volume".
  // False when state.ini could not be written (nothing logged).
  uint32_t WaveVolume();
  bool SetWaveVolume(uint32_t volume);
  // A request to the kernel: logged ("reboot", or "kernel" and the code);
  // true for the reboot request, false for any other.
  bool KernelIoControl(uint32_t code);
  // Opens "\<card>\Vol:"; kPathNotFound when there is no such card.
  Result<std::unique_ptr<VolumeDevice>> OpenVolume(std::u16string_view path);
  // Opens the named event, creating it when this process has none of that
  // name (the flags apply only then). An empty name makes a private event.
  std::shared_ptr<DeviceEvent> OpenEvent(std::u16string_view name, bool manual_reset,
                                         bool initially_signalled);

  // Appends one line to device.log: the fields joined by tabs. Tabs and line
  // breaks inside a field become blanks. One write per line, so lines of
  // several processes never mix. False when the line could not be written.
  bool Log(std::initializer_list<std::string_view> fields);

  // The seam through which registry.reg, state.ini and device.log are read
  // and written (borrowed; the host's by default). For tests.
  void SetFiles(DeviceFiles* files);

 private:
  explicit Device(std::string folder);
  Status ReloadConfig();
  std::string ReadState(const char* section, const char* key);
  bool WriteState(const char* section, const char* key, const std::string& value);
  FsStatus CheckNotLocked(const ResolvedPath& path);
  // Runs `rename` (which moves the entry at `a` to `b`) keeping what the
  // folders are known to hold up to date.
  FsStatus RenameTracked(const ResolvedPath& a, const ResolvedPath& b,
                         const std::function<FsStatus()>& rename);
  std::string LockPathOf(uint64_t host_device, uint64_t inode) const;
  static bool IsLockHeld(const std::string& lock);
  FsStatus MoveHostEntry(const ResolvedPath& from, const ResolvedPath& to);
  bool ResolveExact(const std::string& dir, const std::vector<std::u16string_view>& parts,
                    size_t first, ResolvedPath* out);

  const std::string folder_;
  std::mutex lock_;
  std::shared_ptr<const DeviceConfig> config_;
  int64_t ini_mtime_ns_ = 0;
  int64_t ini_size_ = 0;
  uint64_t ini_inode_ = 0;
  std::u16string program_path_;
  std::atomic<DeviceFiles*> files_;
  Registry registry_;
  std::unique_ptr<FoldedNames> folded_;  // what the folders hold, by folded name
};

// The device this process runs on, or null (host tools).
Device* CurrentDevice();
// Makes `device` (borrowed) the process's device; returns the previous one.
Device* InstallDevice(Device* device);

}  // namespace platform
