#include "poi/container/rollback_journal.h"

#include <zlib.h>

#include <cstring>
#include <random>

#include "core/error.h"
#include "platform/host_file.h"
#include "poi/container/bytes.h"
#include "poi/container/container_file.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

constexpr char kMagic[8] = {'P', 'P', 'I', 'J', 'R', 'N', 'L', '1'};
constexpr uint32_t kRecordHead = 12;
// Records wait in memory up to this size, so a session that changes many
// blocks writes its journal in large pieces.
constexpr size_t kBufferLimit = 256 * 1024;
// No record keeps more than the largest block or a block map of this many
// bytes; a larger count can only come from damage.
constexpr uint32_t kLargestRecord = 1u << 30;

uint32_t Crc(uint32_t crc, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const auto n = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, bytes, n));
    bytes += n;
    count -= n;
  }
  return crc;
}

uint32_t RecordCrc(uint32_t salt, const uint8_t* record, size_t count) {
  uint8_t salt_bytes[4];
  StoreU32(salt_bytes, salt);
  return Crc(Crc(static_cast<uint32_t>(crc32(0, nullptr, 0)), salt_bytes, 4), record, count);
}

std::string SystemText(const platform::File& file) {
  return file.system_error() ? platform::ErrorText(file.system_error())
                             : platform::FsStatusText(file.status());
}

}  // namespace

std::string JournalPath(const std::string& path) { return path + kJournalSuffix; }

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

void CRollbackJournal::Fail(const char* what) {
  std::string why = file_ ? SystemText(*file_) : "";
  const platform::StatusCode code =
      file_ ? FailureCode(file_->status()) : platform::StatusCode::kIoError;
  RaiseStorageError(fw::kErrorFile,
                    platform::Status(code, "cannot " + std::string(what) + " the journal " + path_ +
                                               (why.empty() ? "" : ": " + why)));
}

void CRollbackJournal::Begin(const std::string& path, const uint8_t file_header[16],
                             uint64_t data_length, uint32_t block_size) {
  Abandon();
  path_ = JournalPath(path);
  platform::FileSystem& fs = PoiFileSystem();
  platform::OpenOptions options;
  options.write = true;
  options.disposition = platform::Disposition::kCreateAlways;
  options.sequential = true;
  platform::Result<std::unique_ptr<platform::File>> opened =
      fs.Open(FileSystemPath(path_), options);
  if (!opened.ok()) {
    RaiseStorageError(fw::kErrorFile,
                      platform::ToStatus(platform::FsStatusFromCode(opened.status().code()),
                                         "cannot create the journal " + path_));
  }
  file_ = std::move(*opened);
  salt_ = static_cast<uint32_t>(std::random_device{}());
  uint8_t header[kJournalHeaderSize] = {};
  std::memcpy(header, kMagic, 8);
  StoreU32(header + 8, block_size);
  StoreU32(header + 12, salt_);
  StoreU64(header + 16, data_length);
  std::memcpy(header + 24, file_header, 16);
  header[24 + 4] = 0;  // the writer flag as a clean close leaves it
  StoreU32(header + 40, Crc(static_cast<uint32_t>(crc32(0, nullptr, 0)), header, 40));
  if (!file_->WriteAt(header, sizeof header, 0)) Fail("write");
  end_ = sizeof header;
  buffer_.clear();
  // The journal and its name must be on the disk before the writer flag is.
  if (!file_->Sync()) Fail("sync");
  if (fs.SyncFolder(FileSystemPath(FolderOf(path))) != platform::FsStatus::kOk)
    Fail("sync the folder of");
  durable_ = true;
}

void CRollbackJournal::Save(uint64_t position, const uint8_t* bytes, uint32_t count) {
  const size_t at = buffer_.size();
  buffer_.resize(at + kRecordHead + count + 4);
  uint8_t* record = &buffer_[at];
  StoreU64(record, position);
  StoreU32(record + 8, count);
  std::memcpy(record + kRecordHead, bytes, count);
  StoreU32(record + kRecordHead + count, RecordCrc(salt_, record, kRecordHead + count));
  durable_ = false;
  if (buffer_.size() >= kBufferLimit) WriteOut();
}

void CRollbackJournal::WriteOut() {
  if (buffer_.empty()) return;
  if (!file_->WriteAt(buffer_.data(), buffer_.size(), static_cast<int64_t>(end_))) Fail("write");
  end_ += buffer_.size();
  buffer_.clear();
}

void CRollbackJournal::MakeDurable() {
  if (durable_) return;
  WriteOut();
  if (!file_->Sync()) Fail("sync");
  durable_ = true;
}

void CRollbackJournal::Finish() {
  if (!file_) return;
  file_.reset();
  // No need to wait for the removal to reach the disk: a journal that comes
  // back after a power cut sits beside a clear writer flag and is ignored.
  const platform::FsStatus removed = PoiFileSystem().DeleteFile(FileSystemPath(path_));
  if (removed != platform::FsStatus::kOk) {
    RaiseStorageError(fw::kErrorFile,
                      platform::ToStatus(removed, "cannot remove the journal " + path_));
  }
}

void CRollbackJournal::Abandon() {
  buffer_.clear();
  file_.reset();
}

platform::Status RollBack(const std::string& path) {
  platform::FileSystem& fs = PoiFileSystem();
  const std::string journal_path = JournalPath(path);
  using platform::StatusCode;
  auto fail = [&](StatusCode code, const std::string& why, const std::string& file) {
    return platform::Status(code, why, file);
  };
  platform::Result<std::unique_ptr<platform::File>> opened_journal =
      fs.Open(FileSystemPath(journal_path), {});
  platform::FsStatus status = platform::FsStatusFromCode(opened_journal.status().code());
  if (!opened_journal.ok()) {
    if (status == platform::FsStatus::kFileNotFound) {
      return fail(StatusCode::kBusy, "left open by a writer", path);
    }
    return fail(FailureCode(status),
                "cannot open the journal: " + std::string(platform::FsStatusText(status)),
                journal_path);
  }
  platform::OpenOptions options;
  options.write = true;
  options.keep_writers_out = true;
  std::unique_ptr<platform::File> journal = std::move(*opened_journal);
  platform::Result<std::unique_ptr<platform::File>> opened = fs.Open(FileSystemPath(path), options);
  status = platform::FsStatusFromCode(opened.status().code());
  if (!opened.ok()) {
    if (status == platform::FsStatus::kSharingViolation) {
      return fail(StatusCode::kBusy, "left open by a writer (it is open now)", path);
    }
    return fail(FailureCode(status),
                "cannot open it to roll it back: " + std::string(platform::FsStatusText(status)),
                path);
  }
  std::unique_ptr<platform::File> file = std::move(*opened);
  auto file_failed = [&](const char* what, const platform::File& f, const std::string& name) {
    return fail(FailureCode(f.status()),
                "cannot " + std::string(what) + " it to roll " + path + " back: " + SystemText(f),
                name);
  };

  uint8_t header[kJournalHeaderSize];
  const int64_t got = journal->ReadAt(header, sizeof header, 0);
  if (got < 0) return file_failed("read", *journal, journal_path);
  if (got != kJournalHeaderSize || std::memcmp(header, kMagic, 8) != 0 ||
      LoadU32(header + 40) != Crc(static_cast<uint32_t>(crc32(0, nullptr, 0)), header, 40)) {
    return fail(StatusCode::kCorrupt,
                "left open by a writer, and its journal " + journal_path + " is damaged", path);
  }
  uint8_t current[16];
  if (file->ReadAt(current, 16, 0) != 16) return file_failed("read", *file, path);
  if (current[4] == 0) {
    // Another process rolled it back in the meantime; the journal is stale.
    fs.DeleteFile(FileSystemPath(journal_path));
    return platform::Status();
  }
  const uint32_t salt = LoadU32(header + 12);
  const uint64_t data_length = LoadU64(header + 16);

  std::vector<uint8_t> record;
  for (int64_t at = kJournalHeaderSize;;) {
    uint8_t head[kRecordHead];
    const int64_t n = journal->ReadAt(head, kRecordHead, at);
    if (n < 0) return file_failed("read", *journal, journal_path);
    if (n < kRecordHead) break;
    const uint64_t position = LoadU64(head);
    const uint32_t count = LoadU32(head + 8);
    if (count > kLargestRecord || position + count > data_length) break;
    record.resize(kRecordHead + size_t{count} + 4);
    const int64_t body = journal->ReadAt(record.data(), record.size(), at);
    if (body < 0) return file_failed("read", *journal, journal_path);
    if (body != static_cast<int64_t>(record.size()) ||
        LoadU32(&record[kRecordHead + count]) !=
            RecordCrc(salt, record.data(), kRecordHead + count)) {
      break;  // cut short by the crash: what it keeps was never overwritten
    }
    if (!file->WriteAt(&record[kRecordHead], count,
                       static_cast<int64_t>(position) + kContainerHeaderSize)) {
      return file_failed("write", *file, path);
    }
    at += static_cast<int64_t>(record.size());
  }
  if (!file->SetSize(static_cast<int64_t>(data_length) + kContainerHeaderSize))
    return file_failed("cut", *file, path);
  if (!file->Sync()) return file_failed("sync", *file, path);
  // The old bytes are on the disk; only now may the header say the file is whole.
  if (!file->WriteAt(header + 24, 16, 0)) return file_failed("write the header of", *file, path);
  if (!file->Sync()) return file_failed("sync", *file, path);
  journal.reset();
  // The file is whole and its flag clear: a journal that stays behind (after
  // a failure here, or a power cut) is ignored, and the next writer replaces it.
  fs.DeleteFile(FileSystemPath(journal_path));
  return platform::Status();
}

}  // namespace poi
