// Faults of an emulated device's file system, for tests of whole programs:
// the storage cards pulled before the Nth file operation, the disk full from
// the Nth write on.
//
// A device program's file system is wrapped in it when the environment holds
// CEDEV_FAULT (DeviceProgram::Start), a comma list of
//
//   pull-card=N   from the Nth operation on, no card is there: paths on a card
//                 are not found, the root folder lists no card, and files
//                 open on a card fail every read and write
//   full-at=N     the Nth write and every later one fail with a full disk
//
// Operations are counted from 1: every file-system call and every read,
// write, size query or size change of an open file. Writes are the writes of
// open files and file copies. A program that ends normally logs its counts
// ("faults", "operations=N", "writes=N") before its exit. Not thread-safe
// (one program thread uses it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "platform/file_system.h"

namespace platform {

class DeviceFaults final : public FileSystem {
 public:
  explicit DeviceFaults(Device& device) : device_(device) {}

  // 0 (or less): never.
  void PullCardsBefore(int64_t operation) { pull_at_ = operation; }
  void FullFromWrite(int64_t write) { full_at_ = write; }
  // Reads a CEDEV_FAULT value; kInvalidArgument, saying why, for anything else.
  Status Configure(std::string_view spec);

  int64_t operations() const { return operations_; }
  int64_t writes() const { return writes_; }
  bool CardsPulled() const { return pull_at_ > 0 && operations_ >= pull_at_; }

  Result<std::unique_ptr<File>> Open(std::u16string_view path, const OpenOptions& options) override;
  FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) override;
  FsStatus Find(std::u16string_view pattern, std::vector<FindEntry>* entries) override;
  FsStatus DeleteFile(std::u16string_view path) override;
  FsStatus CreateDirectory(std::u16string_view path) override;
  FsStatus RemoveDirectory(std::u16string_view path) override;
  FsStatus MoveFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus ReplaceFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) override;
  std::u16string ProgramPath() override { return device_.ProgramPath(); }

 private:
  // Counts one operation; kPathNotFound when it touches a pulled card.
  FsStatus Admit(std::u16string_view path, std::u16string_view other = {});
  // Counts one write; false when the disk is full.
  bool AdmitWrite();
  bool OnCard(std::u16string_view path);

  Device& device_;
  int64_t pull_at_ = 0;
  int64_t full_at_ = 0;
  int64_t operations_ = 0;
  int64_t writes_ = 0;
};

}  // namespace platform
