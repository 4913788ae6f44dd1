// The operating-system file under a POI file.
//
// A POI file starts with a 16-byte header:
//
//   u32  layout kind   0 = block layout (editable), anything else = packed
//   u8   writer flag   1 while a writer holds the file, 0 after a clean close
//   u8x3 not used
//   u32  version word A = version XOR 0x8A3440D9
//   u32  version word B = version XOR 0xC5D103D6
//
// Everything after it is the data area; CContainerFile's operations take data
// positions (data position 0 is file offset 16).
//
// Every open shares the file for reading only: any number of handles may read
// it, and a handle may open it for writing only while no other handle (of
// this or another process) has it open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace poi {

// The file system POI files go through: the one the program installed (a
// test's faulty one, say), else the host's.
platform::FileSystem& PoiFileSystem();
// `path` (UTF-8, "/" or "\\" between folders) as the file system takes it.
std::u16string FileSystemPath(const std::string& path);

inline constexpr int64_t kContainerHeaderSize = 16;
inline constexpr uint32_t kVersionMaskA = 0x8A3440D9;
inline constexpr uint32_t kVersionMaskB = 0xC5D103D6;
inline constexpr uint32_t kContainerVersion = 3;

struct ContainerHeader {
  uint32_t layout = 0;
  uint8_t writer_flag = 0;
  uint8_t unused[3] = {};
  uint32_t word_a = kContainerVersion ^ kVersionMaskA;
  uint32_t word_b = kContainerVersion ^ kVersionMaskB;

  // The version, or -1 when the words do not form a valid one.
  int Version() const;
  static ContainerHeader Parse(const uint8_t bytes[16]);
  void Serialize(uint8_t bytes[16]) const;
};

enum class ContainerCheck { kOk, kMissing, kNotAFile, kUnreadable, kBadVersion, kWriterFlag };

// The check before any open: an existing regular file whose header holds
// version 3 and a clear writer flag. Fills *header when the header was read.
// Raises nothing.
ContainerCheck CheckContainer(const std::string& path, ContainerHeader* header);
const char* ContainerCheckText(ContainerCheck check);
// The check and a reader's open in one: the file opened for reading as
// CContainerFile::Open does, when its header passes the check (*header
// filled); null otherwise, and then the caller runs the check for its
// answer. A reader's first touch thus opens the file once.
std::unique_ptr<platform::File> OpenCheckedForReading(const std::string& path,
                                                      ContainerHeader* header);

class CContainerFile {
 public:
  CContainerFile() = default;
  // Closes without writing anything still pending, as Abandon.
  ~CContainerFile() { file_.reset(); }
  CContainerFile(const CContainerFile&) = delete;
  CContainerFile& operator=(const CContainerFile&) = delete;

  // Creates (replacing) `path` for writing with a block-layout header whose
  // writer flag is 1. False when the system refuses.
  bool Create(const std::string& path);
  // Opens an existing file. False when the system refuses it or, for
  // writing, when another handle has it open. A reader may hand in the file
  // OpenCheckedForReading opened, and the header it read there.
  bool Open(const std::string& path, bool read_only,
            std::unique_ptr<platform::File> opened = nullptr,
            const ContainerHeader* header = nullptr);

  // Transfers whole ranges; a read past the end of the file fills the rest
  // with zeros. System failures raise 0xE0000002 when raises_errors(), else
  // set error() and return false.
  bool Read(int64_t position, void* buffer, size_t count);
  bool Write(int64_t position, const void* buffer, size_t count);
  // Reads as Read does, but a range the windows do not hold comes straight
  // from the file, just these bytes, and is not kept: for readers that keep
  // what they read themselves, or need only a few bytes here and there.
  bool ReadExact(int64_t position, void* buffer, size_t count);
  // Reads the stretch holding [position, position + count) (up to 32 KiB)
  // in one system read and keeps it for the reads that follow, when it is
  // not held already. For a reader that knows where its first reads lie.
  bool Prefetch(int64_t position, size_t count);
  // Length of the data area.
  int64_t Length() const { return length_; }
  bool SetLength(int64_t length);
  // Writes header() to the file.
  bool WriteHeader();
  // Makes pending writes reach the system.
  bool Flush();
  // Makes pending writes reach the system and everything written reach the
  // disk.
  bool Sync();
  // Makes what the system already has reach the disk; leaves pending writes
  // pending.
  bool SyncWritten();
  // Calls `before_change` before any write or cut reaches the system that
  // changes data below `end` (the bytes a rollback journal must have saved
  // first). The callback raises on failure.
  void Protect(int64_t end, std::function<void()> before_change) {
    protected_end_ = end;
    before_change_ = std::move(before_change);
  }
  // Flushes and closes.
  bool Close();
  // Closes without writing anything still pending (used after a failure, so
  // the file keeps its writer flag).
  void Abandon();

  bool is_open() const { return file_ != nullptr; }
  bool read_only() const { return read_only_; }
  bool error() const { return error_; }
  void set_raises_errors(bool raises) { raises_errors_ = raises; }
  const std::string& path() const { return path_; }
  ContainerHeader& header() { return header_; }

 private:
  bool Fail(const char* what, int64_t position);
  // The system's words for what the last failing operation met.
  std::string FailureText() const;
  bool OpenWith(const std::string& path, bool write, platform::Disposition disposition,
                std::unique_ptr<platform::File> opened = nullptr);
  void BeforeChange(int64_t from);
  bool FlushPending();
  // True when a write still pending touches [from, to).
  bool PendingMeets(int64_t from, int64_t to) const;
  bool Finish(bool ok, const char* what, int64_t position);

  // Recently read stretches of the file, direct-mapped by position, so the
  // many block-sized reads of a stretch cost one system read.
  struct Window {
    int64_t start = -1;
    uint8_t* bytes = nullptr;  // kWindowBytes, from window_chunks_
  };
  static constexpr int64_t kWindowBytes = 1024;
  static constexpr int kWindowCount = 1024;
  static constexpr size_t kKeptRead = 32 * 1024;
  bool ReadDirect(int64_t position, void* buffer, size_t count);
  Window& WindowAt(int64_t start) {
    return windows_[static_cast<size_t>(start / kWindowBytes) % kWindowCount];
  }
  const Window& WindowAt(int64_t start) const {
    return windows_[static_cast<size_t>(start / kWindowBytes) % kWindowCount];
  }
  // Whether every window meeting [position, end) holds its stretch.
  bool WindowsHold(int64_t position, int64_t end) const;
  // Copies a range that the windows hold whole; false when they do not.
  bool FromWindows(int64_t position, void* buffer, size_t count) const;
  void UpdateWindows(int64_t position, const uint8_t* bytes, size_t count);
  // Fills the windows that lie wholly inside a range just read.
  void KeepWindows(int64_t position, const uint8_t* bytes, size_t count);
  void DropWindowsFrom(int64_t position);

  std::unique_ptr<platform::File> file_;
  platform::FsStatus open_status_ = platform::FsStatus::kOk;
  std::vector<Window> windows_ = std::vector<Window>(kWindowCount);
  bool windows_held_ = false;  // false: no window holds anything
  // The windows' bytes, made a few windows at a time as windows are first
  // used, and released with the file object.
  std::vector<std::unique_ptr<uint8_t[]>> window_chunks_;
  size_t window_chunk_used_ = 0;
  uint8_t* NewWindowBytes();
  std::string path_;
  ContainerHeader header_;
  bool read_only_ = true;
  bool error_ = false;
  bool raises_errors_ = true;
  int64_t length_ = 0;    // logical data length
  int64_t physical_ = 0;  // data bytes the system file holds
  // Consecutive writes are gathered here and reach the system as one.
  int64_t pending_start_ = 0;
  std::vector<uint8_t> pending_;
  int64_t protected_end_ = 0;
  std::function<void()> before_change_;
};

}  // namespace poi
