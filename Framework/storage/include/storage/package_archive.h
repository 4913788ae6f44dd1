// Package archives (.zdb): named entries whose data is cut into chunks
// stored raw or zlib-compressed (package_archive_format.md).
//
// Open reads the directory (entry headers only) and checks that every
// entry's chunks fit it; extraction streams one chunk at a time through two
// 32 KiB buffers shared by all archives, so memory does not depend on entry
// size. Archive objects are used by one thread at a time, and two archives
// must not extract at once on different threads (the buffers are shared).
//
// Every failure comes back as a Status, never raised: kCorrupt for damaged
// data (the archive and the offset of the chunk), kIoError when the archive
// cannot be read (a card pulled), and the destination's own failure (kNoSpace
// for a full disk, kAccessDenied, kBusy, kNotFound) with the file it is about.
// A caller that cannot go on after damaged data raises kErrorData itself.
//
// Extraction to a file writes a new file beside the destination and renames
// it over the destination only after the last byte was written, so a failure
// leaves the old file as it was and no part of the new one
// (storage/replacement_file.h; the first extraction into a folder removes
// what interrupted ones left there). Entry names
// never leave the destination folder: the folder operations refuse names
// with a "." or ".." component, a leading separator, a colon or a NUL
// (IsSafeEntryName), and never write through a symbolic link below the
// destination folder (extraction makes none).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/replacement_file.h"
#include "storage/stream.h"

namespace fw {

class CArchiveEntry final : public CRefObject {
 public:
  CNarrowString name;
  uint32_t chunk_size = 0;
  uint64_t entry_length = 0;
  uint64_t data_size = 0;
  uint64_t offset = 0;  // of the entry's first byte

 private:
  friend class CPackageArchive;
  ~CArchiveEntry() override = default;
};

// Told of each entry that extract-all has handled.
class CProgressSink {
 public:
  virtual void Step() = 0;

 protected:
  ~CProgressSink() = default;
};

class CPackageArchive final : public CRefObject {
 public:
  CPackageArchive();

  // Opens the archive file and reads its directory: kNotFound when it is
  // missing, kIoError when it cannot be read, kCorrupt (with the offset) when
  // it is empty or malformed.
  platform::Status Open(const CNarrowString& path);
  // The same over an open stream, owned from now on; `name` labels errors.
  platform::Status OpenStream(CRef<CStream> file, const CNarrowString& name);

  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const CNarrowString& EntryName(int index) const { return entries_[index]->name; }
  CArchiveEntry* Entry(int index) const { return entries_[index].get(); }
  // The first entry whose name equals `name` without regard to case, or null.
  CArchiveEntry* FindEntry(const CNarrowString& name) const;

  // Writes the entry's data to `destination`, replacing a file there once the
  // whole entry is written (see above).
  platform::Status ExtractEntry(CArchiveEntry* entry, const CNarrowString& destination);
  // Writes the entry's data into an open stream, from its position on.
  platform::Status ExtractEntryTo(CArchiveEntry* entry, CStream* destination);
  platform::Status ExtractByIndex(int index, const CNarrowString& destination);
  // To `folder` followed directly by the entry name (folder ends with "\").
  platform::Status ExtractByIndexIntoFolder(int index, const CNarrowString& folder);
  platform::Status ExtractNamed(const CNarrowString& name, const CNarrowString& destination);
  // Creates the subfolders the name holds under `folder` (which ends with a
  // separator), then extracts the named entry to folder + name.
  platform::Status ExtractKeepingSubfolders(const CNarrowString& name, const CNarrowString& folder);
  // The same for the entry at `index`, so that entries whose names differ
  // only in case each reach their own file.
  platform::Status ExtractByIndexKeepingSubfolders(int index, const CNarrowString& folder);

  void Close();

  // True iff `name` stays inside any folder it is extracted into: not empty,
  // no leading or trailing separator, no "." or ".." component, no colon and
  // no NUL (after which the path used would differ from the name checked).
  // Both "\" and "/" count as separators.
  static bool IsSafeEntryName(const CNarrowString& name);
  // Archive objects alive, which hold the shared chunk buffers (for tests).
  static int LiveCount();

 private:
  ~CPackageArchive() override;
  platform::Status ReadDirectory();
  platform::Status CheckChunks(CArchiveEntry* entry);
  // Reads exactly `count` bytes of the archive at its position.
  platform::Status ReadArchive(void* buffer, uint32_t count, int64_t offset, const char* what);
  platform::Status Damaged(int64_t offset, const std::string& what) const;
  platform::Status UnsafeName(const CArchiveEntry* entry) const;
  // Write failures name `label`.
  platform::Status ExtractInto(CArchiveEntry* entry, CStream* destination,
                               const CNarrowString& label);
  platform::Status ExtractChecked(CArchiveEntry* entry, const CNarrowString& folder);

  CRef<CStream> file_;
  CNarrowString name_;
  std::vector<CRef<CArchiveEntry>> entries_;
  std::map<std::string, int> index_;  // capitalised name -> first position
  // The destination folders cleared of interrupted extractions' leftovers
  // since the archive was opened.
  CFolderSweep sweep_;
};

// Convenience operations; each opens its own archive and closes it again,
// and reports the open's failure when the archive cannot be opened.
// *count is 0 on failure.
platform::Status CountArchiveEntries(const CNarrowString& archive, int* count);
// Extracts every entry, in file order, into `folder` keeping subfolders, and
// steps `progress` after each. Stops at the first failure and returns it
// (an entry whose name would leave the folder is one, kCorrupt): the entries
// before it are in place, the failing one is left as it was.
platform::Status ExtractAllEntries(const CNarrowString& archive, const CNarrowString& folder,
                                   CProgressSink* progress = nullptr);
// Extracts the entry `name` to folder + "\" + name: kNotFound when absent.
platform::Status ExtractOneEntry(const CNarrowString& archive, const CNarrowString& folder,
                                 const CNarrowString& name);

}  // namespace fw
