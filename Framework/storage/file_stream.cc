/*
 * Wraps one platform file as a stream that keeps its own position and size and a per-operation
 * failed flag. Create, CreateNew and Open all go through OpenFile, which drops any open file,
 * opens through the current file system, takes the size and calls the Opened hook. Seek, SetSize,
 * Read and Write clear the flag first and report errors through Fail, which raises kErrorFile only
 * for a stream built to raise.
 */
#include "storage/file_stream.h"

#include <algorithm>

namespace fw {

using platform::Disposition;
using platform::FsStatus;

CFileStream::CFileStream(bool raise_on_error) : raise_on_error_(raise_on_error) {}

CFileStream::~CFileStream() { CFileStream::Close(); }

bool CFileStream::Fail(FsStatus status) {
  failed_ = true;
  status_ = status;
  if (raise_on_error_) RaiseError(error_code_);
  return false;
}

bool CFileStream::OpenFile(const CNarrowString& path, const platform::OpenOptions& options) {
  Close();
  failed_ = false;
  const CWideString wide = NarrowToWide(path);
  platform::Result<std::unique_ptr<platform::File>> opened =
      platform::CurrentFileSystem().Open(wide.View(), options);
  // Recorded here without Fail, so Create never raises; Open raises afterwards itself.
  if (!opened.ok()) {
    failed_ = true;
    status_ = platform::FsStatusFromCode(opened.status().code());
    return false;
  }
  file_ = std::move(*opened);
  const bool created = options.disposition == Disposition::kCreateAlways ||
                       options.disposition == Disposition::kCreateNew;
  // A created file is empty, so its size is not queried; a negative size means the query failed,
  // and the handle is dropped so the stream stays closed.
  const int64_t size = created ? 0 : file_->Size();
  if (size < 0) {
    status_ = file_->status();
    file_.reset();
    failed_ = true;
    return false;
  }
  path_ = path;
  position_ = 0;
  size_ = size;
  Opened();
  return true;
}

bool CFileStream::Create(const CNarrowString& path, bool sequential) {
  return OpenFile(path, {true, Disposition::kCreateAlways, sequential});
}

bool CFileStream::CreateNew(const CNarrowString& path, bool sequential) {
  return OpenFile(path, {true, Disposition::kCreateNew, sequential});
}

void CFileStream::Open(const CNarrowString& path, bool sequential, bool read_only) {
  if (!OpenFile(path, {!read_only, Disposition::kOpenExisting, sequential})) Fail(status_);
}

void CFileStream::Seek(int64_t position) {
  failed_ = false;
  if (position == position_) return;
  // The accepted range is 0..size_ inclusive, so seeking to the end is allowed; a refused seek
  // leaves position_ unchanged.
  if (position < 0 || position > size_) {
    Fail(FsStatus::kIoError);
    return;
  }
  position_ = position;
}

void CFileStream::SetSize(int64_t size) {
  failed_ = false;
  if (size == size_) return;
  if (!file_ || size < 0) {
    Fail(FsStatus::kIoError);
    return;
  }
  if (!file_->SetSize(size)) {
    Fail(file_->status());
    return;
  }
  // A shrink pulls the position in: at 11, SetSize(4) moves it to 4.
  position_ = std::min(position_, size);
  size_ = size;
}

int32_t CFileStream::Read(void* buffer, int32_t count) {
  failed_ = false;
  if (count == 0) return 0;
  // Fail returns false; the comma makes the result -1.
  if (!file_ || count < 0) return Fail(FsStatus::kIoError), -1;
  const int64_t n = file_->ReadAt(buffer, static_cast<size_t>(count), position_);
  if (n < 0) return Fail(file_->status()), -1;
  position_ += n;
  return static_cast<int32_t>(n);
}

int64_t CFileStream::Write(const void* buffer, int32_t count) {
  failed_ = false;
  if (count == 0) return position_;
  if (!file_ || count < 0) return Fail(FsStatus::kIoError), position_;
  if (!file_->WriteAt(buffer, static_cast<size_t>(count), position_)) {
    Fail(file_->status());
    return position_;
  }
  // The size grows only past its end: at 6 of 11, writing 2 gives position 8 and size still 11.
  position_ += count;
  size_ = std::max(size_, position_);
  return position_;
}

void CFileStream::Close() {
  // The handle goes whatever became of the file meanwhile: a file deleted
  // while open must not keep its handle.
  file_.reset();
  // size_ and position_ stay as they were until the next successful open resets them.
  path_.Clear();
}

}  // namespace fw
