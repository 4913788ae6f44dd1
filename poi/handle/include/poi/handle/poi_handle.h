// CPOIFile: an open POI file as the exported interface hands it out.
//
// Between calls the file is open read-only, so other handles and processes
// may read it. A changing call reopens it for writing for its duration and
// then read-only again, so its changes are on disk when it returns; it fails
// while anyone else has the file open (no second writer, no writer beside
// readers).
//
// After a storage error the database is not used further: in a read-only
// session it is closed and opened again; a writing session is abandoned, and
// its journal takes the file back to where the change began when it is
// opened again (at once, or at the next open when the file system still
// fails). A handle whose database could not be opened again is dead: every
// call on it fails.
//
// Starts with count 0; hold it in a CRef. One thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ref_object.h"
#include "platform/status.h"
#include "poi/database/poi_database.h"
#include "poi/types/type_rebuild.h"

namespace poi {

class CPOIFile final : public fw::CRefObject {
 public:
  // Opens the POI file at `path` (a host path) read-only; fails when it is
  // missing, not a version-3 POI file, left open by a writer, or damaged.
  static platform::Result<fw::CRef<CPOIFile>> Open(const std::string& path);
  // Makes a new empty POI file at `path`, replacing one that no one holds
  // open (the new file takes its place in one rename), then opens it.
  static platform::Result<fw::CRef<CPOIFile>> Create(const std::string& path);

  const std::string& path() const { return path_; }
  bool is_open() const { return db_ != nullptr; }

  // Runs `body` over the database. Fails when the handle is dead or `body`
  // raised a storage error.
  platform::Status Read(const std::function<void(CPoiDatabase&)>& body);
  // Runs `body` over the database open for writing and gives what `body`
  // returns. Fails when the file cannot be opened for writing (the handle
  // stays open read-only) or the change met a storage error (the change is
  // undone; the status is the first failure).
  platform::Result<bool> Change(const std::function<bool(CPoiDatabase&)>& body);
  // Replaces the file by a rebuilt one holding every type, with `change`
  // applied, and every POI. Fails, with the file unchanged, when a type
  // cannot be carried over or the file is held by anyone else.
  platform::Status Rebuild(const TypeOverride& change, const LayerDate& date);

  // Closes the file; the status of a close that failed (what was pending
  // then goes back with the journal at the next open).
  platform::Status Close();

 private:
  CPOIFile() = default;
  ~CPOIFile() override;
  platform::Status Reopen(bool read_only);
  platform::Status Dead() const;

  std::string path_;
  std::unique_ptr<CPoiDatabase> db_;
};

}  // namespace poi
