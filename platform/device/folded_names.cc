/*
 * Finds the entry of a host folder whose name matches a wanted name regardless of case, and
 * remembers each folder's names grouped by folded form. A remembered folder is used only while a
 * fresh stat shows the same inode and modification time. A folder read within kRacyNs of its last
 * change is not remembered, so a change in the same tick cannot hide. Code that changes a folder
 * calls BeforeChange before the change and AfterChange after it, so the remembered names are
 * patched instead of read again. Made records a new folder as empty. Every access to folders_
 * holds mutex_.
 */
#include "folded_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/unicode.h"

namespace platform {
namespace {

// Folders remembered at most; the memory starts afresh beyond.
constexpr size_t kMaxFolders = 64;

bool StatFolder(const std::string& dir, uint64_t* inode, int64_t* mtime_ns) {
  struct stat st;
  // Anything that is not a folder counts as missing.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *inode = st.st_ino;
  *mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

void FoldedNames::Add(Folder& folder, const std::string& name) {
  // Several exact names can fold alike. The ordered set makes Find always return the smallest of
  // them.
  folder.names[FoldedCopy(Utf8ToUtf16(name))].insert(name);
}

FoldedNames::Lookup FoldedNames::Find(const std::string& dir, std::u16string_view wanted,
                                      std::string* found) {
  uint64_t inode = 0;
  int64_t mtime = 0;
  if (!StatFolder(dir, &inode, &mtime)) return Lookup::kNoFolder;
  const std::u16string key = FoldedCopy(wanted);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = folders_.find(dir);
    // An inode or time that differs means the folder changed or was replaced, so it is read
    // afresh.
    if (it != folders_.end() && it->second.inode == inode && it->second.mtime_ns == mtime) {
      auto names = it->second.names.find(key);
      if (names == it->second.names.end()) return Lookup::kMissing;
      *found = *names->second.begin();
      return Lookup::kFound;
    }
  }
  const int64_t read_at = NowNs();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return Lookup::kNoFolder;
  Folder folder;
  folder.inode = inode;
  folder.mtime_ns = mtime;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") Add(folder, std::string(name));
  }
  closedir(d);
  auto names = folder.names.find(key);
  const bool any = names != folder.names.end();
  if (any) *found = *names->second.begin();
  // A folder changed this close to the read could change again with the same time, so it is not
  // remembered.
  if (read_at - mtime >= kRacyNs) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Past kMaxFolders, everything is forgotten at once rather than one folder at a time.
    if (folders_.size() >= kMaxFolders) folders_.clear();
    folders_[dir] = std::move(folder);
  }
  return any ? Lookup::kFound : Lookup::kMissing;
}

FoldedNames::Before FoldedNames::BeforeChange(const std::string& dir) {
  Before before;
  before.known = StatFolder(dir, &before.inode, &before.mtime_ns);
  return before;
}

void FoldedNames::AfterChange(const std::string& dir, const Before& before,
                              const std::string& removed, const std::string& added) {
  uint64_t inode = 0;
  int64_t mtime = 0;
  const bool now_known = StatFolder(dir, &inode, &mtime);
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = folders_.find(dir);
  if (it == folders_.end()) return;
  Folder& folder = it->second;
  // Only a folder that was as remembered just before the change stays known.
  if (!before.known || !now_known || folder.inode != before.inode ||
      folder.mtime_ns != before.mtime_ns || inode != before.inode) {
    folders_.erase(it);
    return;
  }
  if (!removed.empty()) {
    if (auto names = folder.names.find(FoldedCopy(Utf8ToUtf16(removed)));
        names != folder.names.end()) {
      names->second.erase(removed);
      if (names->second.empty()) folder.names.erase(names);
    }
  }
  if (!added.empty()) Add(folder, added);
  // Adopting the new time lets the next Find use the patched names.
  folder.mtime_ns = mtime;
}

void FoldedNames::Made(const std::string& dir) {
  Folder folder;
  // Nothing is added here, so the folder is remembered as empty.
  if (!StatFolder(dir, &folder.inode, &folder.mtime_ns)) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (folders_.size() >= kMaxFolders) folders_.clear();
  folders_[dir] = std::move(folder);
}

}  // namespace platform
