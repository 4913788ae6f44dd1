#include "poi/handle/poi_handle.h"

#include <random>

#include "poi/container/block_store.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"
#include "poi/database/poi_file.h"

namespace poi {
namespace {

bool Exists(const std::string& path) {
  uint32_t attributes = 0;
  return PoiFileSystem().GetAttributes(FileSystemPath(path), &attributes) ==
         platform::FsStatus::kOk;
}

void Remove(const std::string& path) { PoiFileSystem().DeleteFile(FileSystemPath(path)); }

// A name beside `path` that nothing uses yet, for a file that replaces it.
std::string SiblingTempPath(const std::string& path) {
  static std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%016llx.tmp.ppi", static_cast<unsigned long long>(rng()));
    std::string candidate = path + suffix;
    if (!Exists(candidate)) return candidate;
  }
}

// Holds the file at a path while no one else has it open (and keeps
// writers out); a missing file needs no hold.
class ExclusiveHold {
 public:
  platform::Status Take(const std::string& path) {
    if (!Exists(path)) return platform::Status();
    platform::OpenOptions options;
    options.write = true;
    options.keep_writers_out = true;
    platform::Result<std::unique_ptr<platform::File>> opened =
        PoiFileSystem().Open(FileSystemPath(path), options);
    if (opened.ok()) {
      file_ = std::move(*opened);
      return platform::Status();
    }
    if (opened.status().code() == platform::StatusCode::kBusy) {
      return platform::Status(platform::StatusCode::kBusy, "the file is open elsewhere", path);
    }
    return platform::ToStatus(platform::FsStatusFromCode(opened.status().code()),
                              "cannot replace it", path);
  }

 private:
  std::unique_ptr<platform::File> file_;
};

// Makes `from` reach the disk, then puts it in the place of `to` in one step
// and makes that reach the disk too.
platform::Status Commit(const std::string& from, const std::string& to) {
  platform::FileSystem& fs = PoiFileSystem();
  platform::Result<std::unique_ptr<platform::File>> file = fs.Open(FileSystemPath(from), {});
  platform::FsStatus status = platform::FsStatusFromCode(file.status().code());
  if (file.ok() && !(*file)->Sync()) status = (*file)->status();
  if (file.ok()) file->reset();  // closed before the replacement
  if (status == platform::FsStatus::kOk)
    status = fs.ReplaceFile(FileSystemPath(from), FileSystemPath(to));
  if (status == platform::FsStatus::kOk) status = fs.SyncFolder(FileSystemPath(FolderOf(to)));
  if (status != platform::FsStatus::kOk) {
    Remove(from);
    return platform::ToStatus(status, "cannot replace it", to);
  }
  return platform::Status();
}

platform::Status WriteEmptyFile(const std::string& path, const std::string& final_name) {
  platform::Result<fw::CRef<CBlockStore>> streams = CBlockStore::Create(path);
  if (!streams.ok()) return streams.status();
  try {
    CPoiDatabase::Create(CObjectStore::Create(*streams), final_name)->Close();
    return platform::Status();
  } catch (const std::exception& e) {
    (*streams)->Abandon();
    Remove(path);
    return StatusOf(e);
  }
}

}  // namespace

// What a failed close left pending goes back with the journal at the next open.
CPOIFile::~CPOIFile() { (void)Close(); }

platform::Result<fw::CRef<CPOIFile>> CPOIFile::Open(const std::string& path) {
  fw::CRef<CPOIFile> file(new CPOIFile());
  file->path_ = path;
  platform::Status opened = file->Reopen(true);
  if (!opened.ok()) return opened;
  return file;
}

platform::Result<fw::CRef<CPOIFile>> CPOIFile::Create(const std::string& path) {
  ExclusiveHold hold;
  platform::Status made = hold.Take(path);
  const std::string temp = SiblingTempPath(path);
  if (made.ok()) {
    made = WriteEmptyFile(temp, path);
    // The caller knows the file by its own name, not by the one it was made under.
    if (!made.ok()) made = platform::Status(made.code(), made.message(), path);
  }
  if (made.ok()) made = Commit(temp, path);
  if (!made.ok()) return made;
  return Open(path);
}

platform::Status CPOIFile::Dead() const {
  return platform::Status(platform::StatusCode::kUnavailable,
                          "the file could not be opened again after an earlier failure", path_);
}

platform::Status CPOIFile::Reopen(bool read_only) {
  platform::Status closed = Close();
  if (!closed.ok()) return closed;
  platform::Result<std::unique_ptr<CPoiDatabase>> db = OpenPoiDatabase(path_, read_only);
  if (!db.ok()) return db.status();
  db_ = std::move(db).value();
  return platform::Status();
}

platform::Status CPOIFile::Read(const std::function<void(CPoiDatabase&)>& body) {
  if (!db_) return Dead();
  try {
    body(*db_);
    return platform::Status();
  } catch (const std::exception& e) {
    db_->Abandon();
    db_.reset();
    (void)Reopen(true);
    return StatusOf(e);
  }
}

platform::Result<bool> CPOIFile::Change(const std::function<bool(CPoiDatabase&)>& body) {
  if (!db_) return Dead();
  if (db_->store().read_only()) {
    platform::Status writing = Reopen(false);
    if (!writing.ok()) {
      (void)Reopen(true);
      return writing;
    }
  }
  bool result = false;
  try {
    result = body(*db_);
  } catch (const std::exception& e) {
    db_->Abandon();
    db_.reset();
    // The journal takes the file back to where the change began.
    (void)Reopen(true);
    return StatusOf(e);
  }
  platform::Status closed = Reopen(true);
  if (!closed.ok()) {
    // Closing failed (the file system failed while writing): opening again
    // takes the file back to where the change began.
    (void)Reopen(true);
    return closed;
  }
  return result;
}

platform::Status CPOIFile::Rebuild(const TypeOverride& change, const LayerDate& date) {
  if (!db_) return Dead();
  const std::string temp = SiblingTempPath(path_);
  platform::Status written;
  platform::Status read =
      Read([&](CPoiDatabase& db) { written = WriteRebuiltFile(db, temp, path_, &change, date); });
  if (!read.ok()) return read;
  if (!written.ok()) return written;
  platform::Status replaced = Close();
  ExclusiveHold hold;
  if (replaced.ok()) replaced = hold.Take(path_);
  if (replaced.ok()) replaced = Commit(temp, path_);
  if (!replaced.ok()) Remove(temp);
  platform::Status opened = Reopen(true);
  return replaced.ok() ? opened : replaced;
}

platform::Status CPOIFile::Close() {
  if (!db_) return platform::Status();
  platform::Status closed;
  try {
    db_->Close();
  } catch (const std::exception& e) {
    db_->Abandon();
    closed = StatusOf(e);
  }
  db_.reset();
  return closed;
}

}  // namespace poi
