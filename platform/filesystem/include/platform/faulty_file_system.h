// A file system that fails on request, for tests: a card that disappears
// after N operations, a disk that fills up, a path that cannot be touched.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform {

class FaultyFileSystem final : public FileSystem {
 public:
  // Wraps `base` (borrowed).
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // After `operations` more operations succeed (file-system calls and reads,
  // writes, size changes and syncs of open files alike), every one fails
  // with `status`. A negative count never fails.
  void FailAfter(int64_t operations, FsStatus status = FsStatus::kPathNotFound) {
    remaining_ = operations;
    failure_ = status;
  }
  // Writes beyond `bytes` in total fail with kDiskFull; negative: no limit.
  // A write that does not fit stores nothing.
  void SetWriteLimit(int64_t bytes) { write_budget_ = bytes; }
  // Any operation whose path contains `part` fails with `status`, and so
  // does every read, write or size change of a file opened by such a path
  // (a card pulled while its files are open).
  void FailPathsContaining(std::u16string part, FsStatus status = FsStatus::kAccessDenied) {
    bad_part_ = std::move(part);
    bad_status_ = status;
  }
  // Syncs of files and folders succeed without waiting for the disk (they
  // still count as operations): for tests that cut no power and would
  // otherwise wait on the disk thousands of times.
  void SkipSyncs(bool skip) { skip_syncs_ = skip; }
  int64_t operations() const { return operations_; }

  Result<std::unique_ptr<File>> Open(std::u16string_view path, const OpenOptions& options) override;
  FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) override;
  FsStatus Find(std::u16string_view pattern, std::vector<FindEntry>* entries) override;
  FsStatus DeleteFile(std::u16string_view path) override;
  FsStatus CreateDirectory(std::u16string_view path) override;
  FsStatus RemoveDirectory(std::u16string_view path) override;
  FsStatus MoveFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus ReplaceFile(std::u16string_view from, std::u16string_view to) override;
  FsStatus CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) override;
  std::u16string ProgramPath() override { return base_.ProgramPath(); }
  FsStatus SyncFolder(std::u16string_view path) override;

 private:
  // kOk when the operation may go ahead; counts it.
  FsStatus Admit(std::u16string_view path = {}, std::u16string_view other = {});
  bool TakeWriteBudget(size_t bytes);

  FileSystem& base_;
  int64_t operations_ = 0;
  int64_t remaining_ = -1;
  FsStatus failure_ = FsStatus::kOk;
  int64_t write_budget_ = -1;
  std::u16string bad_part_;
  FsStatus bad_status_ = FsStatus::kOk;
  bool skip_syncs_ = false;
};

}  // namespace platform
