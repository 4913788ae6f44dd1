// Files that take the place of their target only once they are whole.
//
// A CReplacementFile is written beside its target under a temporary name,
// "<target>.<8 hex digits>.klbtmp", which no other writer picks at the same
// time. The temporary file is made as a new file, so whatever sits at a name
// (a link included) is never written through, and Commit renames it over the
// target in one step. Until then the target is untouched; a write that fails
// or is dropped deletes its temporary file.
//
// A write cut short (a pulled card, a power cut, a killed process) can leave
// its temporary file behind. Before making one, Create removes such leftovers
// from the target's folder: files whose names follow the naming above and
// that no writer is at work on. A file open anywhere cannot be deleted, and
// this process also knows its own temporary files in the moment between
// closing and renaming them, so the unfinished file of another writer is
// left alone. Nothing else in the folder is touched.
//
// Every file operation goes through the process's file system
// (platform::CurrentFileSystem()). One thread uses an object at a time.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/file_stream.h"

namespace fw {

// True iff the last component of `path` follows the temporary naming.
bool IsTemporaryFileName(std::u16string_view path);

// Removes the temporary files that interrupted writes left in `folder` (see
// above). Best effort: what cannot be listed or deleted stays.
void RemoveStaleTemporaryFiles(const CNarrowString& folder);

// The folders one run has already cleaned of leftovers, so that a run that
// writes many files into one folder lists it once.
class CFolderSweep {
 public:
  // True the first time `folder` is passed.
  bool FirstVisit(const CNarrowString& folder) {
    return folders_.insert(std::string(folder.View())).second;
  }
  void Clear() { folders_.clear(); }

 private:
  std::set<std::string> folders_;
};

class CReplacementFile {
 public:
  CReplacementFile() = default;
  // Discards an uncommitted temporary file.
  ~CReplacementFile() { Discard(); }
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  // Removes the leftovers in the target's folder (once per `sweep` when one
  // is given), then makes the temporary file for `target`, open for writing
  // at position 0. Fails when no new file can be made there.
  platform::Status Create(const CNarrowString& target, CFolderSweep* sweep = nullptr);
  // The open temporary file, between a successful Create and Commit or
  // Discard.
  CFileStream& Stream() { return *stream_; }
  const CNarrowString& TemporaryPath() const { return temporary_; }

  // Puts the temporary file in the target's place in one step, then closes
  // it. On failure the temporary file is deleted and the target is as it was.
  platform::Status Commit();
  // Closes and deletes the temporary file, if there is one.
  void Discard();

 private:
  CNarrowString target_;
  CNarrowString temporary_;
  CRef<CFileStream> stream_;
};

}  // namespace fw
