// An open file that asks a guard before each operation: the guard may refuse
// it with a status (a pulled card, a full disk), else the operation goes to
// the file underneath. The status of a refused or failed operation stays in
// status(). The fault-injecting file systems wrap their files in it.
#pragma once

#include <functional>
#include <memory>

#include "platform/file_system.h"

namespace platform {

// kOk lets an operation go ahead; `write_bytes` is what a write would write
// (0 for any other operation).
using FileGuard = std::function<FsStatus(bool write, size_t write_bytes)>;

class GuardedFile final : public File {
 public:
  GuardedFile(FileGuard guard, std::unique_ptr<File> base)
      : guard_(std::move(guard)), base_(std::move(base)) {}

  int64_t ReadAt(void* buffer, size_t count, int64_t offset) override {
    if (!Admit(false, 0)) return -1;
    const int64_t n = base_->ReadAt(buffer, count, offset);
    if (n < 0) Failed();
    return n;
  }
  bool WriteAt(const void* buffer, size_t count, int64_t offset) override {
    if (!Admit(true, count)) return false;
    if (base_->WriteAt(buffer, count, offset)) return true;
    Failed();
    return false;
  }
  int64_t Size() override {
    if (!Admit(false, 0)) return -1;
    const int64_t n = base_->Size();
    if (n < 0) Failed();
    return n;
  }
  bool SetSize(int64_t size) override {
    if (!Admit(false, 0)) return false;
    if (base_->SetSize(size)) return true;
    Failed();
    return false;
  }
  bool Sync() override {
    if (!Admit(false, 0)) return false;
    if (base_->Sync()) return true;
    Failed();
    return false;
  }

 private:
  bool Admit(bool write, size_t bytes) {
    const FsStatus s = guard_(write, bytes);
    if (s == FsStatus::kOk) return true;
    status_ = s;
    system_error_ = 0;
    return false;
  }
  void Failed() {
    status_ = base_->status();
    system_error_ = base_->system_error();
  }

  FileGuard guard_;
  std::unique_ptr<File> base_;
};

}  // namespace platform
