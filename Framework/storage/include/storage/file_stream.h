// File streams over the process's file system (platform/file_system.h).
//
// A CFileStream remembers whether its last operation failed. With
// raise-on-error set at construction, a failing open, seek, set size, read or
// write raises kErrorFile through the error entry instead; create never
// raises. Other processes may read a file while a stream has it open, never
// write it. A stream is used by one thread at a time and may be opened again
// after Close. A new stream starts with count 0 (hold it in a CRef).
#pragma once

#include <cstdint>
#include <memory>

#include "core/error.h"
#include "core/string.h"
#include "platform/file_system.h"
#include "storage/stream.h"

namespace fw {

class CFileStream : public CStream {
 public:
  explicit CFileStream(bool raise_on_error = false);

  // Creates the file, replacing an existing one, for reading and writing.
  // Returns false and sets the failed flag on failure; never raises.
  bool Create(const CNarrowString& path, bool sequential);
  // Creates a file that does not exist yet (LastStatus kAlreadyExists when
  // something is there, a symbolic link included); otherwise as Create.
  bool CreateNew(const CNarrowString& path, bool sequential);
  // Opens an existing file for reading (read_only) or reading and writing.
  void Open(const CNarrowString& path, bool sequential, bool read_only) override;

  int64_t Position() override { return position_; }
  int64_t Size() override { return size_; }
  // Fails for a negative position or one beyond the size.
  void Seek(int64_t position) override;
  void SetSize(int64_t size) override;
  // Up to `count` bytes from the position; fewer at the end is no failure.
  int32_t Read(void* buffer, int32_t count) override;
  // Succeeds only when every byte was written; returns the position.
  int64_t Write(const void* buffer, int32_t count) override;
  void Close() override;

  bool Failed() const { return failed_; }
  bool IsOpen() const { return file_ != nullptr; }
  const CNarrowString& Path() const { return path_; }
  uint32_t ErrorCode() const { return error_code_; }
  // What the file system reported for the last failure.
  platform::FsStatus LastStatus() const { return status_; }

 protected:
  ~CFileStream() override;
  // Called after a successful create or open.
  virtual void Opened() {}
  // Sets the failed flag and raises when asked to; returns false.
  bool Fail(platform::FsStatus status);
  // What every operation does first.
  void ClearFailed() { failed_ = false; }

 private:
  bool OpenFile(const CNarrowString& path, const platform::OpenOptions& options);

  bool raise_on_error_;
  bool failed_ = false;
  uint32_t error_code_ = kErrorFile;
  platform::FsStatus status_ = platform::FsStatus::kOk;
  std::unique_ptr<platform::File> file_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  CNarrowString path_;
};

// A file stream that gathers writes in a 64 KiB window and writes whole
// windows (window w covers offsets w * kWindowBytes up to the next window).
// Writes go to the window at its own offset, starting at the file's start;
// reads, seeks, Position and Size are those of the file stream, so a stream
// is used either for writing or for reading a file from its start. Unwritten
// data lives in the window until it fills or the stream is closed.
class CBufferedFileStream : public CFileStream {
 public:
  static constexpr int32_t kWindowBytes = 65536;

  explicit CBufferedFileStream(bool raise_on_error = false);

  // Any count; writes above kWindowBytes are split. Returns the write
  // position (window start + offset).
  int64_t Write(const void* buffer, int32_t count) override;
  void SetSize(int64_t size) override;
  // Writes the window's used part when it holds unwritten data, then closes.
  void Close() override;

  int64_t LogicalSize() const { return logical_size_; }
  int64_t WindowNumber() const { return window_; }
  int32_t WindowOffset() const { return offset_; }
  bool Dirty() const { return dirty_; }

 protected:
  ~CBufferedFileStream() override;
  void Opened() override;

 private:
  int64_t WindowStart() const { return window_ * kWindowBytes; }
  void LoadWindow(int32_t offset);
  void WriteWindow(int32_t count);
  void WriteChunk(const uint8_t* data, int32_t count);
  void GrowLogicalSize();

  uint8_t* buffer_;
  int64_t window_ = 0;
  int32_t offset_ = 0;
  int64_t logical_size_ = 0;
  bool dirty_ = false;
};

}  // namespace fw
