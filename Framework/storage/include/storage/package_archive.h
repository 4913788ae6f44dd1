// Package archives (.zdb): named entries whose data is cut into chunks
// stored raw or zlib-compressed (package_archive_format.md).
//
// Open reads the directory (entry headers only) and checks that every
// entry's chunks fit it; extraction streams one chunk at a time through two
// 32 KiB buffers shared by all archives, so memory does not depend on entry
// size. A chunk that does not inflate raises kErrorData through the error
// entry. Archive objects are used by one thread at a time, and two archives
// must not extract at once on different threads (the buffers are shared).
//
// Entry names never leave the destination folder: the folder operations
// refuse names with a "." or ".." component, a leading separator or a
// colon (IsSafeEntryName).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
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

  // Opens the archive file and reads its directory. False when it cannot be
  // opened, is empty, or is malformed (the reason in `why`).
  bool Open(const CNarrowString& path, std::string* why = nullptr);
  // The same over an open stream, owned from now on; `name` labels errors.
  bool OpenStream(CRef<CStream> file, const CNarrowString& name, std::string* why = nullptr);

  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const CNarrowString& EntryName(int index) const { return entries_[index]->name; }
  CArchiveEntry* Entry(int index) const { return entries_[index].get(); }
  // The first entry whose name equals `name` without regard to case, or null.
  CArchiveEntry* FindEntry(const CNarrowString& name) const;

  // Creates `destination` (replacing a file there) and writes the entry's
  // data into it. False when the file cannot be created or written.
  bool ExtractEntry(CArchiveEntry* entry, const CNarrowString& destination);
  // Writes the entry's data into an open stream.
  bool ExtractEntryTo(CArchiveEntry* entry, CStream* destination);
  bool ExtractByIndex(int index, const CNarrowString& destination);
  // To `folder` followed directly by the entry name (folder ends with "\").
  bool ExtractByIndexIntoFolder(int index, const CNarrowString& folder);
  bool ExtractNamed(const CNarrowString& name, const CNarrowString& destination);
  // Creates the subfolders the name holds under `folder` (which ends with a
  // separator), then extracts the named entry to folder + name.
  bool ExtractKeepingSubfolders(const CNarrowString& name, const CNarrowString& folder);
  // The same for the entry at `index`, so that entries whose names differ
  // only in case each reach their own file.
  bool ExtractByIndexKeepingSubfolders(int index, const CNarrowString& folder);

  void Close();

  // True iff `name` stays inside any folder it is extracted into: not empty,
  // no leading or trailing separator, no "." or ".." component, no colon.
  // Both "\" and "/" count as separators.
  static bool IsSafeEntryName(const CNarrowString& name);
  // Archive objects alive, which hold the shared chunk buffers (for tests).
  static int LiveCount();

 private:
  ~CPackageArchive() override;
  bool ReadDirectory(std::string* why);
  bool CheckChunks(CArchiveEntry* entry, std::string* why);
  static void MakeSubfolders(const CNarrowString& name, const CNarrowString& folder);

  CRef<CStream> file_;
  CNarrowString name_;
  std::vector<CRef<CArchiveEntry>> entries_;
  std::map<std::string, int> index_;  // capitalised name -> first position
};

// Convenience operations; each opens its own archive and closes it again.
// False (count 0) when the archive cannot be opened.
bool CountArchiveEntries(const CNarrowString& archive, int* count);
// Extracts every entry, in file order, into `folder` keeping subfolders;
// entries with unsafe names are skipped. Steps `progress` after each entry.
// Does nothing when the archive cannot be opened.
void ExtractAllEntries(const CNarrowString& archive, const CNarrowString& folder, CProgressSink* progress = nullptr);
// Extracts the entry `name` to folder + "\" + name. False when the archive
// cannot be opened, the entry is absent or unsafe, or the file cannot be made.
bool ExtractOneEntry(const CNarrowString& archive, const CNarrowString& folder, const CNarrowString& name);

}  // namespace fw
