// A byte stream over a host file, for the storage readers (package archives)
// that the POI library uses.
#pragma once

#include <string>

#include "platform/host_file.h"
#include "storage/stream.h"

namespace poi {

class CHostFileStream final : public fw::CStream {
 public:
  // Null when the file cannot be opened (read-only) or created (replacing).
  static fw::CRef<CHostFileStream> OpenForReading(const std::string& path);
  static fw::CRef<CHostFileStream> Create(const std::string& path);

  int64_t Position() override { return position_; }
  int64_t Size() override { return file_.Size(); }
  void Seek(int64_t position) override { position_ = position < 0 ? 0 : position; }
  void SetSize(int64_t size) override { (void)file_.Truncate(size); }  // the stream has no error
  // -1 on failure.
  int32_t Read(void* buffer, int32_t count) override;
  // The new position; unchanged on failure.
  int64_t Write(const void* buffer, int32_t count) override;
  void Close() override { file_.Close(); }

 private:
  CHostFileStream() = default;
  ~CHostFileStream() override = default;
  platform::HostFile file_;
  int64_t position_ = 0;
};

}  // namespace poi
