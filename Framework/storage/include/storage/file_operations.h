// File-system operations on paths, through the process's file system.
//
// Paths are narrow strings (code page 1252) handed to the file system as
// UTF-16. No operation raises: each reports failure as false or an empty
// result.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"

namespace fw {

inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeVolume = 0x08;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeTemporary = 0x100;
// A storage card's folder reports the directory and temporary attributes.
inline constexpr uint32_t kFileAttributeCard = kFileAttributeDirectory | kFileAttributeTemporary;

struct CFolderEntry {
  uint32_t attributes;
  CNarrowString name;
};

// A trailing backslash is removed first. A letter and a colon naming a folder
// also get the volume attribute. False when there is no such path.
bool GetFileAttributes(const CNarrowString& path, uint32_t* attributes);
// True iff the path exists and is neither a folder nor a volume.
bool IsFile(const CNarrowString& path);
// True iff the path exists and is a folder or a volume.
bool IsFolder(const CNarrowString& path);
bool DeleteFile(const CNarrowString& path);
void DeleteFileIfPresent(const CNarrowString& path);
// One folder; its parent must exist.
bool CreateFolder(const CNarrowString& path);
// One empty folder.
bool RemoveFolder(const CNarrowString& path);
// Deletes everything below `folder` (which ends with a backslash), then the
// folder. A read-only entry, or any entry that cannot be deleted, stops the
// walk with false; entries met before it are gone by then.
bool DeleteFolderTree(const CNarrowString& folder);
// Every entry of `path`, sorted by name. False when the folder is missing or
// empty.
bool ListFolder(const CNarrowString& path, std::vector<CFolderEntry>* entries);
// The names of the files (not folders) of `folder` + `pattern`.
std::vector<CNarrowString> ListFileNames(const CNarrowString& folder, const CNarrowString& pattern);
// Copies a file; replaces `to` unless fail_if_exists.
bool CopyFile(const CNarrowString& from, const CNarrowString& to, bool fail_if_exists);
// Renames a file or folder; fails when `to` exists.
bool MoveFile(const CNarrowString& from, const CNarrowString& to);

// The full path of the running program's file.
CNarrowString ProgramPath();
// The text before the last backslash; failing that, before the last colon;
// else empty.
CNarrowString FolderPart(const CNarrowString& path);
// The text after the last backslash; failing that, after the last colon;
// else the whole path.
CNarrowString FilePart(const CNarrowString& path);

// The folders where maps or points of interest (subfolder `name`) may lie:
// beside the program, on every storage card, and on "\DiskOnChip" for the
// models 4 to 7 when no card of that name exists. Each goes to `sink`.
void DataFolders(const CNarrowString& name, int model_number,
                 const std::function<void(const CNarrowString&)>& sink);

}  // namespace fw
