#include "poi/handle/poi_handle.h"

#include <random>

#include "poi/container/block_store.h"
#include "poi/database/poi_file.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

bool Exists(const std::string& path) {
  uint32_t attributes = 0;
  return PoiFileSystem().GetAttributes(FileSystemPath(path), &attributes) == platform::FsStatus::kOk;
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
  bool Take(const std::string& path, std::string* error) {
    if (!Exists(path)) return true;
    platform::OpenOptions options;
    options.write = true;
    options.keep_writers_out = true;
    platform::FsStatus status;
    file_ = PoiFileSystem().Open(FileSystemPath(path), options, &status);
    if (file_) return true;
    if (error) {
      *error = path + (status == platform::FsStatus::kSharingViolation
                           ? ": the file is open elsewhere"
                           : ": cannot replace it: " + std::string(platform::FsStatusText(status)));
    }
    return false;
  }

 private:
  std::unique_ptr<platform::File> file_;
};

// Makes `from` reach the disk, then puts it in the place of `to` in one step
// and makes that reach the disk too.
bool Commit(const std::string& from, const std::string& to, std::string* error) {
  platform::FileSystem& fs = PoiFileSystem();
  platform::FsStatus status;
  std::unique_ptr<platform::File> file = fs.Open(FileSystemPath(from), {}, &status);
  if (file && !file->Sync()) status = file->status();
  file.reset();
  if (status == platform::FsStatus::kOk) status = fs.ReplaceFile(FileSystemPath(from), FileSystemPath(to));
  if (status == platform::FsStatus::kOk) status = fs.SyncFolder(FileSystemPath(FolderOf(to)));
  if (status != platform::FsStatus::kOk) {
    if (error) *error = to + ": cannot replace it: " + platform::FsStatusText(status);
    Remove(from);
    return false;
  }
  return true;
}

bool WriteEmptyFile(const std::string& path, const std::string& final_name, std::string* error) {
  fw::CRef<CBlockStore> streams = CBlockStore::Create(path, error);
  if (!streams) return false;
  try {
    CPoiDatabase::Create(CObjectStore::Create(streams), final_name)->Close();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    streams->Abandon();
    Remove(path);
    return false;
  }
}

}  // namespace

CPOIFile::~CPOIFile() { Close(); }

fw::CRef<CPOIFile> CPOIFile::Open(const std::string& path, std::string* error) {
  fw::CRef<CPOIFile> file(new CPOIFile());
  file->path_ = path;
  if (!file->Reopen(true)) {
    if (error) *error = file->last_error_;
    return nullptr;
  }
  return file;
}

fw::CRef<CPOIFile> CPOIFile::Create(const std::string& path, std::string* error) {
  ExclusiveHold hold;
  if (!hold.Take(path, error)) return nullptr;
  const std::string temp = SiblingTempPath(path);
  if (!WriteEmptyFile(temp, path, error) || !Commit(temp, path, error)) return nullptr;
  return Open(path, error);
}

bool CPOIFile::Reopen(bool read_only) {
  if (db_) {
    try {
      db_->Close();
    } catch (const std::exception& e) {
      db_->Abandon();
      db_.reset();
      Fail(e.what());
      return false;
    }
    db_.reset();
  }
  std::string error;
  db_ = OpenPoiDatabase(path_, read_only, &error);
  if (!db_) Fail(error);
  return db_ != nullptr;
}

bool CPOIFile::Read(const std::function<void(CPoiDatabase&)>& body) {
  if (!db_) return false;
  try {
    body(*db_);
    return true;
  } catch (const std::exception& e) {
    Fail(e.what());
    db_->Abandon();
    db_.reset();
    Reopen(true);
    return false;
  }
}

bool CPOIFile::Change(const std::function<bool(CPoiDatabase&)>& body) {
  if (!db_) return false;
  if (db_->store().read_only() && !Reopen(false)) {
    const std::string why = last_error_;
    Reopen(true);
    Fail(why);
    return false;
  }
  bool result = false;
  try {
    result = body(*db_);
  } catch (const std::exception& e) {
    const std::string why = e.what();
    db_->Abandon();
    db_.reset();
    // The journal takes the file back to where the change began.
    Reopen(true);
    Fail(why);
    return false;
  }
  if (!Reopen(true)) {
    // Closing failed (the file system failed while writing): opening again
    // takes the file back to where the change began.
    const std::string why = last_error_;
    Reopen(true);
    Fail(why);
    return false;
  }
  return result;
}

bool CPOIFile::Rebuild(const TypeOverride& change, const LayerDate& date) {
  if (!db_) return false;
  const std::string temp = SiblingTempPath(path_);
  bool written = false;
  std::string error;
  if (!Read([&](CPoiDatabase& db) { written = WriteRebuiltFile(db, temp, path_, &change, date, &error); })) {
    return false;
  }
  if (!written) {
    Fail(error);
    return false;
  }
  Close();
  ExclusiveHold hold;
  const bool replaced = hold.Take(path_, &error) && Commit(temp, path_, &error);
  if (!replaced) {
    Remove(temp);
    Fail(error);
  }
  if (!Reopen(true)) return false;
  return replaced;
}

void CPOIFile::Close() {
  if (!db_) return;
  try {
    db_->Close();
  } catch (const std::exception& e) {
    Fail(e.what());
    db_->Abandon();
  }
  db_.reset();
}

}  // namespace poi
