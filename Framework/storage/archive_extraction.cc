// Package archives on files: opening by path, and extraction into files and
// folders of the process's file system.
#include "platform/file_system.h"
#include "storage/file_stream.h"
#include "storage/package_archive.h"
#include "storage/package_archive_format.h"
#include "storage/replacement_file.h"

namespace fw {

using package_archive::kFolderSeparator;
using platform::FsStatus;
using platform::Status;
using platform::StatusCode;

namespace {

// Status messages carry UTF-8, so narrow names go through wide text first.
std::string Printable(const CNarrowString& text) { return WideToUtf8(NarrowToWide(text)); }

// Every file operation in this file goes through the process's current platform file system.
platform::FileSystem& Fs() { return platform::CurrentFileSystem(); }

// Both the archive separator and '/' split a name into folder levels.
bool IsSeparator(char c) { return c == kFolderSeparator || c == '/'; }

// Makes `path` a folder unless it is one; a symbolic link is never taken for
// one, since writing below it could land anywhere.
Status MakeFolderLevel(const CNarrowString& path) {
  // Creation is tried first. The attributes are only looked at when it fails, which is how an
  // existing folder is told apart from a real error.
  const CWideString wide = NarrowToWide(path);
  const FsStatus made = Fs().CreateDirectory(wide.View());
  if (made == FsStatus::kOk) return Status();
  uint32_t attributes = 0;
  const FsStatus found = Fs().GetAttributes(wide.View(), &attributes);
  // When even the attributes cannot be read, the create failure is what gets reported.
  if (found != FsStatus::kOk)
    return platform::ToStatus(made, "cannot create the folder", Printable(path));
  if (attributes & platform::kAttributeLink) {
    return Status(StatusCode::kAccessDenied, "a symbolic link is in the way of the folder",
                  Printable(path));
  }
  if (!(attributes & platform::kAttributeDirectory)) {
    return Status(StatusCode::kAlreadyExists, "a file is in the way of the folder",
                  Printable(path));
  }
  return Status();
}

// Creates the folders that `name` holds under `folder`, level by level:
// folder, folder\a, folder\a\b ... The folder itself may be anything the
// caller chose; every level below it must be a real folder.
Status MakeSubfolders(const CNarrowString& name, const CNarrowString& folder) {
  // Only the text before the last separator names folders; what follows it is the file. For
  // "a\b\c.txt", last = 3, and the levels made are "a" and then "a\b". When last <= 0 (no
  // separator, or only a leading one) there is nothing to make.
  int last = -1;
  for (int i = 0; i < name.Length(); ++i) {
    if (IsSeparator(name[i])) last = i;
  }
  if (last <= 0) return Status();
  // Trailing separators are trimmed so that each level is joined with exactly one separator.
  CNarrowString path = folder;
  while (path.Length() > 0 && IsSeparator(path[path.Length() - 1])) path.Resize(path.Length() - 1);
  // The destination folder itself is made when missing.
  Fs().CreateDirectory(NarrowToWide(path).View());
  int start = 0;
  while (start < last) {
    int end = start;
    while (end < name.Length() && !IsSeparator(name[end])) ++end;
    // Empty segments from doubled separators are skipped rather than joined.
    if (end > start) {
      path += kFolderSeparator;
      path += name.Substring(start, end - start);
      if (Status s = MakeFolderLevel(path); !s.ok()) return s;
    }
    start = end + 1;
  }
  return Status();
}

}  // namespace

// Closes first, so a failed open leaves the archive with nothing open.
Status CPackageArchive::Open(const CNarrowString& path) {
  Close();
  CRef<CFileStream> file(new CFileStream(false));
  file->Open(path, false, true);
  if (file->Failed())
    return platform::ToStatus(file->LastStatus(), "cannot open the archive", Printable(path));
  return OpenStream(file, path);
}

// Output goes into a replacement file. Any failure returns before Commit, so the destination is
// only replaced once the whole entry has been extracted.
Status CPackageArchive::ExtractEntry(CArchiveEntry* entry, const CNarrowString& destination) {
  CReplacementFile out;
  if (Status s = out.Create(destination, &sweep_); !s.ok()) return s;
  if (Status s = ExtractInto(entry, &out.Stream(), destination); !s.ok()) return s;
  return out.Commit();
}

Status CPackageArchive::ExtractByIndex(int index, const CNarrowString& destination) {
  if (index < 0 || index >= EntryCount())
    return Status(StatusCode::kNotFound, "no entry " + std::to_string(index));
  return ExtractEntry(Entry(index), destination);
}

// Reported as kCorrupt, with the archive's name and the entry's offset, because the bad name came
// from the archive.
Status CPackageArchive::UnsafeName(const CArchiveEntry* entry) const {
  return Status(StatusCode::kCorrupt,
                "entry name \"" + Printable(entry->name) + "\" leaves the destination folder",
                Printable(name_), static_cast<int64_t>(entry->offset));
}

// The name is checked before anything is written. It is appended to `folder` as given, so the
// caller's folder supplies any separator, and no subfolders are made here.
Status CPackageArchive::ExtractByIndexIntoFolder(int index, const CNarrowString& folder) {
  if (index < 0 || index >= EntryCount())
    return Status(StatusCode::kNotFound, "no entry " + std::to_string(index));
  if (!IsSafeEntryName(EntryName(index))) return UnsafeName(Entry(index));
  return ExtractEntry(Entry(index), folder + EntryName(index));
}

Status CPackageArchive::ExtractNamed(const CNarrowString& name, const CNarrowString& destination) {
  CArchiveEntry* entry = FindEntry(name);
  if (!entry)
    return Status(StatusCode::kNotFound, "no entry \"" + Printable(name) + "\"", Printable(name_));
  return ExtractEntry(entry, destination);
}

// The safety check runs before MakeSubfolders, so a rejected name creates no folders.
Status CPackageArchive::ExtractChecked(CArchiveEntry* entry, const CNarrowString& folder) {
  if (!IsSafeEntryName(entry->name)) return UnsafeName(entry);
  if (Status s = MakeSubfolders(entry->name, folder); !s.ok()) return s;
  return ExtractEntry(entry, folder + entry->name);
}

Status CPackageArchive::ExtractKeepingSubfolders(const CNarrowString& name,
                                                 const CNarrowString& folder) {
  CArchiveEntry* entry = FindEntry(name);
  if (!entry)
    return Status(StatusCode::kNotFound, "no entry \"" + Printable(name) + "\"", Printable(name_));
  return ExtractChecked(entry, folder);
}

Status CPackageArchive::ExtractByIndexKeepingSubfolders(int index, const CNarrowString& folder) {
  if (index < 0 || index >= EntryCount())
    return Status(StatusCode::kNotFound, "no entry " + std::to_string(index));
  return ExtractChecked(Entry(index), folder);
}

// The count is zeroed first, so a failed open reports 0.
Status CountArchiveEntries(const CNarrowString& archive, int* count) {
  CRef<CPackageArchive> a(new CPackageArchive);
  *count = 0;
  if (Status s = a->Open(archive); !s.ok()) return s;
  *count = a->EntryCount();
  return Status();
}

// Stops at the first failing entry, and the entries already extracted stay on disk. progress may
// be null and is stepped once for each extracted entry.
Status ExtractAllEntries(const CNarrowString& archive, const CNarrowString& folder,
                         CProgressSink* progress) {
  CRef<CPackageArchive> a(new CPackageArchive);
  if (Status s = a->Open(archive); !s.ok()) return s;
  for (int i = 0; i < a->EntryCount(); ++i) {
    if (Status s = a->ExtractByIndexKeepingSubfolders(i, folder); !s.ok()) return s;
    if (progress) progress->Step();
  }
  return Status();
}

Status ExtractOneEntry(const CNarrowString& archive, const CNarrowString& folder,
                       const CNarrowString& name) {
  CRef<CPackageArchive> a(new CPackageArchive);
  if (Status s = a->Open(archive); !s.ok()) return s;
  // The lookup comes first, so a name that is absent is reported as kNotFound even when it is also
  // unsafe.
  CArchiveEntry* entry = a->FindEntry(name);
  if (!entry)
    return Status(StatusCode::kNotFound, "no entry \"" + Printable(name) + "\"",
                  Printable(archive));
  // The name comes from the caller here, so an unsafe one is kInvalidArgument rather than the
  // kCorrupt used for names read from the archive.
  if (!CPackageArchive::IsSafeEntryName(name)) {
    return Status(StatusCode::kInvalidArgument,
                  "entry name \"" + Printable(name) + "\" leaves the folder");
  }
  return a->ExtractEntry(entry, folder + "\\" + name);
}

}  // namespace fw
