/*
 * Wraps another file system and injects failures into it. Every operation first passes Admit,
 * which refuses any path containing a chosen fragment, fails once a countdown of allowed
 * operations reaches zero, and counts the operations it lets through. Files opened here are
 * wrapped with a check that asks Admit again and charges writes against a byte budget. Syncs of
 * files and folders can be turned into no-ops. The check holds this object's address, so the file
 * system must outlive every file it opens.
 */
#include "platform/faulty_file_system.h"

#include "platform/guarded_file.h"

namespace platform {
namespace {

// A file whose syncs return at once.
class SyncSkippingFile final : public File {
 public:
  explicit SyncSkippingFile(std::unique_ptr<File> base) : base_(std::move(base)) {}
  int64_t ReadAt(void* buffer, size_t count, int64_t offset) override {
    return Pass(base_->ReadAt(buffer, count, offset));
  }
  bool WriteAt(const void* buffer, size_t count, int64_t offset) override {
    return Pass(base_->WriteAt(buffer, count, offset));
  }
  int64_t Size() override { return Pass(base_->Size()); }
  bool SetSize(int64_t size) override { return Pass(base_->SetSize(size)); }
  // Returns success without reaching the base file, leaving the status from the previous call as
  // it was.
  bool Sync() override { return true; }

 private:
  template <typename T>
  T Pass(T result) {
    status_ = base_->status();
    system_error_ = base_->system_error();
    return result;
  }
  std::unique_ptr<File> base_;
};

}  // namespace

FsStatus FaultyFileSystem::Admit(std::u16string_view path, std::u16string_view other) {
  if (!bad_part_.empty() && (path.find(bad_part_) != std::u16string_view::npos ||
                             other.find(bad_part_) != std::u16string_view::npos)) {
    return bad_status_;
  }
  // A negative count never runs out; zero fails every later call without counting it. With 2, two
  // calls pass and the third gets failure_.
  if (remaining_ == 0) return failure_;
  if (remaining_ > 0) --remaining_;
  ++operations_;
  return FsStatus::kOk;
}

bool FaultyFileSystem::TakeWriteBudget(size_t bytes) {
  // A negative budget is unlimited; a larger write fails and takes nothing: with 10 left, 4 bytes
  // leave 6, then 8 bytes fail with 6 still left.
  if (write_budget_ < 0) return true;
  if (static_cast<int64_t>(bytes) > write_budget_) return false;
  write_budget_ -= static_cast<int64_t>(bytes);
  return true;
}

Result<std::unique_ptr<File>> FaultyFileSystem::Open(std::u16string_view path,
                                                     const OpenOptions& options) {
  if (const FsStatus admitted = Admit(path); admitted != FsStatus::kOk) {
    return OpenFailure(admitted, path);
  }
  Result<std::unique_ptr<File>> opened = base_.Open(path, options);
  if (!opened.ok()) return opened;
  std::unique_ptr<File> file = std::move(*opened);
  if (skip_syncs_) file = std::make_unique<SyncSkippingFile>(std::move(file));
  // The file's operations fail as its path does: a card pulled while its
  // files are open.
  return std::unique_ptr<File>(std::make_unique<GuardedFile>(
      [this, p = std::u16string(path)](bool write, size_t bytes) {
        // Checks the copied path, because the view passed to Open may not outlive it; a refused
        // write takes no budget, since Admit runs first.
        const FsStatus s = Admit(p);
        if (s != FsStatus::kOk) return s;
        return write && !TakeWriteBudget(bytes) ? FsStatus::kDiskFull : FsStatus::kOk;
      },
      std::move(file)));
}

FsStatus FaultyFileSystem::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? base_.GetAttributes(path, attributes) : s;
}

FsStatus FaultyFileSystem::Find(std::u16string_view pattern, std::vector<FindEntry>* entries) {
  // Cleared first, so a refused search leaves no stale entries.
  entries->clear();
  const FsStatus s = Admit(pattern);
  return s == FsStatus::kOk ? base_.Find(pattern, entries) : s;
}

FsStatus FaultyFileSystem::DeleteFile(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? base_.DeleteFile(path) : s;
}

FsStatus FaultyFileSystem::CreateDirectory(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? base_.CreateDirectory(path) : s;
}

FsStatus FaultyFileSystem::RemoveDirectory(std::u16string_view path) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? base_.RemoveDirectory(path) : s;
}

FsStatus FaultyFileSystem::MoveFile(std::u16string_view from, std::u16string_view to) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? base_.MoveFile(from, to) : s;
}

FsStatus FaultyFileSystem::ReplaceFile(std::u16string_view from, std::u16string_view to) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? base_.ReplaceFile(from, to) : s;
}

FsStatus FaultyFileSystem::SyncFolder(std::u16string_view path) {
  const FsStatus s = Admit(path);
  // Admit runs even when syncs are skipped, so a sync still counts and can still fail.
  return s != FsStatus::kOk || skip_syncs_ ? s : base_.SyncFolder(path);
}

FsStatus FaultyFileSystem::CopyFile(std::u16string_view from, std::u16string_view to,
                                    bool fail_if_exists) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? base_.CopyFile(from, to, fail_if_exists) : s;
}

}  // namespace platform
