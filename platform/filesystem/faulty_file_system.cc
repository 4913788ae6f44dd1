#include "platform/faulty_file_system.h"

namespace platform {

class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> base, std::u16string_view path)
      : fs_(fs), base_(std::move(base)), path_(path) {}

  int64_t ReadAt(void* buffer, size_t count, int64_t offset) override {
    if (!Admit()) return -1;
    const int64_t n = base_->ReadAt(buffer, count, offset);
    if (n < 0) status_ = base_->status();
    return n;
  }
  bool WriteAt(const void* buffer, size_t count, int64_t offset) override {
    if (!Admit()) return false;
    if (!fs_.TakeWriteBudget(count)) {
      status_ = FsStatus::kDiskFull;
      return false;
    }
    if (base_->WriteAt(buffer, count, offset)) return true;
    status_ = base_->status();
    return false;
  }
  int64_t Size() override {
    if (!Admit()) return -1;
    const int64_t n = base_->Size();
    if (n < 0) status_ = base_->status();
    return n;
  }
  bool SetSize(int64_t size) override {
    if (!Admit()) return false;
    if (base_->SetSize(size)) return true;
    status_ = base_->status();
    return false;
  }

 private:
  bool Admit() {
    const FsStatus s = fs_.Admit(path_);
    if (s == FsStatus::kOk) return true;
    status_ = s;
    return false;
  }

  FaultyFileSystem& fs_;
  std::unique_ptr<File> base_;
  const std::u16string path_;
};

FsStatus FaultyFileSystem::Admit(std::u16string_view path, std::u16string_view other) {
  if (!bad_part_.empty() && (path.find(bad_part_) != std::u16string_view::npos ||
                             other.find(bad_part_) != std::u16string_view::npos)) {
    return bad_status_;
  }
  if (remaining_ == 0) return failure_;
  if (remaining_ > 0) --remaining_;
  ++operations_;
  return FsStatus::kOk;
}

bool FaultyFileSystem::TakeWriteBudget(size_t bytes) {
  if (write_budget_ < 0) return true;
  if (static_cast<int64_t>(bytes) > write_budget_) return false;
  write_budget_ -= static_cast<int64_t>(bytes);
  return true;
}

std::unique_ptr<File> FaultyFileSystem::Open(std::u16string_view path, const OpenOptions& options,
                                             FsStatus* status) {
  *status = Admit(path);
  if (*status != FsStatus::kOk) return nullptr;
  std::unique_ptr<File> file = base_.Open(path, options, status);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file), path);
}

FsStatus FaultyFileSystem::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  const FsStatus s = Admit(path);
  return s == FsStatus::kOk ? base_.GetAttributes(path, attributes) : s;
}

FsStatus FaultyFileSystem::Find(std::u16string_view pattern, std::vector<FindEntry>* entries) {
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

FsStatus FaultyFileSystem::CopyFile(std::u16string_view from, std::u16string_view to,
                                    bool fail_if_exists) {
  const FsStatus s = Admit(from, to);
  return s == FsStatus::kOk ? base_.CopyFile(from, to, fail_if_exists) : s;
}

}  // namespace platform
