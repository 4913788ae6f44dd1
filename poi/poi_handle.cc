/*
 * Opens, creates and rewrites a POI database file through a CPOIFile handle that keeps the
 * database open read-only between calls. Change switches the handle to writable for one body and
 * then back, so each change ends with the database closed and reopened. A body that throws makes
 * the handle abandon the open database rather than close it. New and rebuilt files are written
 * beside the target under a random name, synced, and renamed over it, and this happens only once
 * an exclusive lock on the target shows that no one else has it open.
 */
#include "poi_handle.h"

#include <random>

#include "block_store.h"
#include "platform/host_file.h"
#include "poi_file.h"
#include "storage_error.h"

namespace poi {
namespace {

// A name beside `path` that nothing uses yet, for a file that replaces it.
std::string SiblingTempPath(const std::string& path) {
  // Seeded once per process; the loop keeps drawing until the 16-hex-digit suffix names a path
  // that does not exist yet.
  static std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%016llx.tmp.ppi", static_cast<unsigned long long>(rng()));
    std::string candidate = path + suffix;
    if (!platform::PathExists(candidate)) return candidate;
  }
}

// Holds an exclusive lock on the file at a path while no one else has it
// open; a missing file needs no lock.
class ExclusiveHold {
 public:
  // The lock lasts only while this object keeps file_ open, so callers keep the hold alive across
  // the rename.
  bool Take(const std::string& path) {
    if (!platform::PathExists(path)) return true;
    // A refused lock means another open handle, which callers report as the file being open
    // elsewhere.
    return file_.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting) &&
           file_.TryLock(platform::HostFile::Lock::kExclusive);
  }

 private:
  platform::HostFile file_;
};

// Makes `from` reach the disk, then puts it in the place of `to` in one step.
bool Commit(const std::string& from, const std::string& to, std::string* error) {
  platform::HostFile file;
  int code = 0;
  // The sync comes before the rename, so the renamed file already has its contents on disk; a
  // failure at any step deletes `from`.
  if (!file.Open(from, platform::Access::kRead, platform::Disposition::kOpenExisting) || !file.Sync() ||
      !platform::RenamePath(from, to, &code)) {
    // Only a failing rename sets code; an Open or Sync failure falls back to the file's own error.
    if (error) *error = to + ": cannot replace it: " + platform::ErrorText(code ? code : file.error());
    platform::RemoveFile(from);
    return false;
  }
  return true;
}

bool WriteEmptyFile(const std::string& path, const std::string& final_name, std::string* error) {
  fw::CRef<BlockStore> streams = BlockStore::Create(path, error);
  if (!streams) return false;
  try {
    // The database records final_name, not the temporary path it is written at.
    PoiDatabase::Create(ObjectStore::Create(streams), final_name)->Close();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    // The half-built store is abandoned rather than closed, then its temporary file is deleted.
    streams->Abandon();
    platform::RemoveFile(path);
    return false;
  }
}

}  // namespace

CPOIFile::~CPOIFile() { Close(); }

fw::CRef<CPOIFile> CPOIFile::Open(const std::string& path, std::string* error) {
  fw::CRef<CPOIFile> file(new CPOIFile());
  file->path_ = path;
  // Handles start read-only; Change reopens the database writable only for its body.
  if (!file->Reopen(true)) {
    if (error) *error = file->last_error_;
    return nullptr;
  }
  return file;
}

fw::CRef<CPOIFile> CPOIFile::Create(const std::string& path, std::string* error) {
  ExclusiveHold hold;
  if (!hold.Take(path)) {
    if (error) *error = path + ": the file is open elsewhere";
    return nullptr;
  }
  const std::string temp = SiblingTempPath(path);
  // WriteEmptyFile and Commit each delete the temporary file when they fail, so a failed Create
  // leaves only what was at path before.
  if (!WriteEmptyFile(temp, path, error) || !Commit(temp, path, error)) return nullptr;
  return Open(path, error);
}

bool CPOIFile::Reopen(bool read_only) {
  // The current database is closed first; a close that throws abandons it, leaves db_ null and
  // returns false without opening again.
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

bool CPOIFile::Read(const std::function<void(PoiDatabase&)>& body) {
  if (!db_) return false;
  try {
    body(*db_);
    return true;
  } catch (const std::exception& e) {
    Fail(e.what());
    db_->Abandon();
    db_.reset();
    // A fresh read-only open follows, so the handle stays usable after a failed read.
    Reopen(true);
    return false;
  }
}

bool CPOIFile::Change(const std::function<bool(PoiDatabase&)>& body) {
  if (!db_) return false;
  // Switching to writable closes the read-only database first. If the writable open fails, the
  // read-only database is reopened and the saved error is recorded last, so the reopen cannot
  // replace it.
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
    Fail(e.what());
    db_->Abandon();
    // Unlike Read, nothing is reopened: after a throwing body db_ stays null, and later Read and
    // Change return false.
    db_.reset();
    return false;
  }
  // Closing the writable database and reopening read-only ends the change; a failure here
  // overrides the body's result.
  if (!Reopen(true)) return false;
  return result;
}

bool CPOIFile::Rebuild(const TypeOverride& change, const LayerDate& date) {
  if (!db_) return false;
  const std::string temp = SiblingTempPath(path_);
  bool written = false;
  std::string error;
  // The rebuilt copy is written inside Read, so a throw while writing abandons and reopens the
  // database like any failed read.
  if (!Read([&](PoiDatabase& db) { written = WriteRebuiltFile(db, temp, path_, &change, date, &error); })) {
    return false;
  }
  if (!written) {
    Fail(error);
    return false;
  }
  // The handle's own open database is closed so that its own open file does not make the exclusive
  // lock below fail.
  Close();
  ExclusiveHold hold;
  const bool replaced = hold.Take(path_) && Commit(temp, path_, &error);
  if (!replaced) {
    platform::RemoveFile(temp);
    // error stays empty only when Commit never ran, so an empty error means the lock was refused.
    Fail(error.empty() ? path_ + ": the file is open elsewhere" : error);
  }
  // The database is reopened read-only whether or not the replacement happened.
  if (!Reopen(true)) return false;
  return replaced;
}

void CPOIFile::Close() {
  // Even after a throwing close db_ is reset, so the handle always ends closed.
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
