/*
 * Narrow-path wrappers over the current platform file system. Each call converts the path to wide
 * form, forwards it and turns the status into a bool. On top of these sit file and folder checks,
 * recursive folder deletion, listings, splitting paths at the last backslash or colon, and
 * DataFolders. DataFolders hands candidate data folders to a callback in a fixed order: the
 * program's folder, each card, then a DiskOnChip folder for models 4..7 when no card has that
 * name.
 */
#include "storage/file_operations.h"

#include "platform/file_system.h"

namespace fw {
namespace {

using platform::FsStatus;

// The current file system is looked up on every call, so one installed for a scope takes effect at
// once.
platform::FileSystem& Fs() { return platform::CurrentFileSystem(); }

// Holds the wide form of a path for the length of one call.
struct Wide {
  explicit Wide(const CNarrowString& path) : text(NarrowToWide(path)) {}
  std::u16string_view view() const { return text.View(); }
  CWideString text;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Equal without regard to case, through the narrow upper-case map.
bool SameName(const CNarrowString& a, const char* b) {
  return CNarrowString::Compare(a, CNarrowString(b), false) == 0;
}

}  // namespace

bool GetFileAttributes(const CNarrowString& path, uint32_t* attributes) {
  CNarrowString p = path;
  // Drops one trailing backslash so "\Windows\" and "\Windows" ask the same thing. "\" becomes
  // empty and fails.
  if (p.Length() > 0 && p[p.Length() - 1] == '\\') p.Resize(p.Length() - 1);
  if (p.IsEmpty()) return false;
  uint32_t found = 0;
  if (Fs().GetAttributes(Wide(p).view(), &found) != FsStatus::kOk) return false;
  // A two-character drive name such as "C:" that is a directory is also marked as a volume.
  if (p.Length() == 2 && IsLetter(p[0]) && p[1] == ':' && (found & kFileAttributeDirectory)) {
    found |= kFileAttributeVolume;
  }
  *attributes = found;
  return true;
}

bool IsFile(const CNarrowString& path) {
  uint32_t a = 0;
  return GetFileAttributes(path, &a) && (a & (kFileAttributeDirectory | kFileAttributeVolume)) == 0;
}

bool IsFolder(const CNarrowString& path) {
  uint32_t a = 0;
  return GetFileAttributes(path, &a) && (a & (kFileAttributeDirectory | kFileAttributeVolume)) != 0;
}

bool DeleteFile(const CNarrowString& path) {
  return Fs().DeleteFile(Wide(path).view()) == FsStatus::kOk;
}

void DeleteFileIfPresent(const CNarrowString& path) {
  if (IsFile(path)) DeleteFile(path);
}

bool CreateFolder(const CNarrowString& path) {
  return Fs().CreateDirectory(Wide(path).view()) == FsStatus::kOk;
}

bool RemoveFolder(const CNarrowString& path) {
  return Fs().RemoveDirectory(Wide(path).view()) == FsStatus::kOk;
}

bool DeleteFolderTree(const CNarrowString& folder) {
  std::vector<platform::FindEntry> entries;
  // A completed enumeration (an empty folder included) is the only state in
  // which the folder itself goes.
  if (Fs().Find(Wide(folder + CNarrowString("*")).view(), &entries) != FsStatus::kOk) return false;
  for (const platform::FindEntry& e : entries) {
    // Stops at a read-only entry. Entries enumerated before it are already gone, and the folder
    // stays.
    if (e.attributes & kFileAttributeReadOnly) return false;
    const CNarrowString path = folder + WideToNarrow(CWideString(e.name));
    if (e.attributes & kFileAttributeDirectory) {
      if (!DeleteFolderTree(path + CNarrowString("\\"))) return false;
    } else if (!DeleteFile(path)) {
      return false;
    }
  }
  return RemoveFolder(folder);
}

bool ListFolder(const CNarrowString& path, std::vector<CFolderEntry>* entries) {
  entries->clear();
  std::vector<platform::FindEntry> found;
  // The pattern is appended after a backslash, so path has none at its end. An empty folder
  // returns false, as a failed search does.
  if (Fs().Find(Wide(path + CNarrowString("\\*.*")).view(), &found) != FsStatus::kOk) return false;
  if (found.empty()) return false;
  entries->reserve(found.size());
  for (const platform::FindEntry& e : found) {
    entries->push_back({e.attributes, WideToNarrow(CWideString(e.name))});
  }
  return true;
}

std::vector<CNarrowString> ListFileNames(const CNarrowString& folder,
                                         const CNarrowString& pattern) {
  std::vector<CNarrowString> names;
  std::vector<platform::FindEntry> found;
  // folder must end in a backslash. Directories matching the pattern are left out.
  if (Fs().Find(Wide(folder + pattern).view(), &found) != FsStatus::kOk) return names;
  for (const platform::FindEntry& e : found) {
    if (!(e.attributes & kFileAttributeDirectory))
      names.push_back(WideToNarrow(CWideString(e.name)));
  }
  return names;
}

bool CopyFile(const CNarrowString& from, const CNarrowString& to, bool fail_if_exists) {
  return Fs().CopyFile(Wide(from).view(), Wide(to).view(), fail_if_exists) == FsStatus::kOk;
}

bool MoveFile(const CNarrowString& from, const CNarrowString& to) {
  return Fs().MoveFile(Wide(from).view(), Wide(to).view()) == FsStatus::kOk;
}

CNarrowString ProgramPath() {
  // The program path fits a buffer of 1260 characters, terminator included.
  constexpr int kLongestPath = 1259;
  CNarrowString path = WideToNarrow(CWideString(Fs().ProgramPath()));
  // Longer paths are cut to 1259 characters.
  if (path.Length() > kLongestPath) path.Resize(kLongestPath);
  return path;
}

CNarrowString FolderPart(const CNarrowString& path) {
  // Splits at the last backslash, or else the last colon. "Vol:x" gives "Vol", and a path with
  // neither gives an empty folder.
  int at = path.FindLast('\\');
  if (at < 0) at = path.FindLast(':');
  return at < 0 ? CNarrowString() : path.Substring(0, at);
}

CNarrowString FilePart(const CNarrowString& path) {
  int at = path.FindLast('\\');
  if (at < 0) at = path.FindLast(':');
  return at < 0 ? path : path.Tail(at + 1);
}

void DataFolders(const CNarrowString& name, int model_number,
                 const std::function<void(const CNarrowString&)>& sink) {
  const CNarrowString backslash("\\");
  sink(FolderPart(ProgramPath()) + backslash + name);
  bool disk_on_chip_card = false;
  std::vector<platform::FindEntry> entries;
  if (Fs().Find(u"\\*", &entries) == FsStatus::kOk) {
    for (const platform::FindEntry& e : entries) {
      // Only entries that carry every card bit count as cards.
      if ((e.attributes & kFileAttributeCard) != kFileAttributeCard) continue;
      const CNarrowString card = WideToNarrow(CWideString(e.name));
      sink(backslash + card + backslash + name);
      // The name is compared without regard to case.
      if (SameName(card, "DiskOnChip")) disk_on_chip_card = true;
    }
  }
  if (!disk_on_chip_card && model_number >= 4 && model_number <= 7) {
    sink(CNarrowString("\\DiskOnChip\\") + name);
  }
}

}  // namespace fw
