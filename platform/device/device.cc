/*
 * Maps rooted device paths, split on backslash or slash, onto a host folder: "root" holds the
 * internal store and each configured card maps to its own host folder. Resolve turns a path into a
 * ResolvedPath, which every file operation checks before it acts. Names match exactly first and
 * case-insensitively through FoldedNames otherwise, and each operation that adds or removes a name
 * brackets the change with BeforeChange and AfterChange so that cache follows. device.ini is
 * parsed again whenever its stamp changes. Program-file locks are lock files under run/locks,
 * named by host device and inode.
 */
#include "platform/device.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "folded_names.h"
#include "platform/shortcut_text.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// The process-wide device; InstallDevice swaps it and returns the previous one.
std::atomic<Device*> g_device{nullptr};

// Both backslash and slash separate the parts of a device path.
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Characters no device name may hold.
bool ValidName(std::u16string_view name) {
  // Separators never reach this check, since Resolve splits on them. Because ':' is refused,
  // "Vol:" can never be a walked name.
  for (char16_t c : name) {
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
        c == u'*') {
      return false;
    }
  }
  return true;
}

// A directory carries the read-only bit too; a file is normal only when it is not read-only.
uint32_t EntryAttributes(const HostEntry& e) {
  if (e.directory) return kAttributeDirectory | (e.read_only ? kAttributeReadOnly : 0);
  return e.read_only ? kAttributeReadOnly : kAttributeNormal;
}

// Host paths are built as folder + "/" + name, so the last '/' splits parent from leaf:
// "/d/root/a/b.txt" gives "/d/root/a" and "b.txt".
std::string ParentOf(const std::string& host) { return host.substr(0, host.find_last_of('/')); }
std::string LeafOf(const std::string& host) { return host.substr(host.find_last_of('/') + 1); }

// Tabs and line breaks would split a log field or line, so they become spaces.
std::string Sanitize(std::string_view field) {
  std::string out(field);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

// Starts with the host's file operations; SetFiles replaces them for both the device and its
// registry.
Device::Device(std::string folder)
    : folder_(std::move(folder)),
      files_(&HostDeviceFiles()),
      registry_(folder_),
      folded_(std::make_unique<FoldedNames>()) {}

// files_ is stored and loaded atomically, so Log reads whichever set is current.
void Device::SetFiles(DeviceFiles* files) {
  files_.store(files);
  registry_.SetFiles(files);
}
Device::~Device() = default;

Result<std::unique_ptr<Device>> Device::Open(const std::string& folder) {
  // realpath makes the folder absolute with links resolved, so every host path built from folder_
  // is absolute.
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return Status::FromErrno(errno, folder, folder);
  std::string absolute = real;
  free(real);
  HostEntry entry;
  // A device folder needs a device.ini that is a file, not a directory, plus a root folder. The
  // config must parse before the device is returned.
  if (!StatPath(absolute + "/device.ini", &entry) || entry.directory) {
    return Status(
        StatusCode::kInvalidArgument,
        folder + " is not a device folder (it has no device.ini; make one with cedev new)", folder);
  }
  if (!IsDirectory(absolute + "/root")) {
    return Status(StatusCode::kInvalidArgument,
                  folder + " is not a device folder (it has no root folder)", folder);
  }
  std::unique_ptr<Device> device(new Device(absolute));
  if (Status loaded = device->ReloadConfig(); !loaded.ok()) return loaded;
  // The run folder holds the lock files; whether it was made is not checked here.
  MakeDirectory(absolute + "/run");
  return device;
}

Status Device::ReloadConfig() {
  const std::string path = folder_ + "/device.ini";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Status::FromErrno(errno, path, path);
  // The file counts as unchanged only when its modification time in nanoseconds, its size and its
  // inode all match the last parse. A replace by rename changes the inode even when time and size
  // match.
  const int64_t mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  if (config_ && mtime == ini_mtime_ns_ && st.st_size == ini_size_ && st.st_ino == ini_inode_) {
    return Status();
  }
  std::string text;
  int failure = 0;
  if (!ReadWholeFile(path, &text, &failure)) return Status::FromErrno(failure, path, path);
  Result<DeviceConfig> parsed = ParseDeviceConfig(text, folder_);
  // On a read or parse failure, config_ and the recorded stamp stay as they were, so the next call
  // tries again.
  if (!parsed.ok()) {
    return Status(parsed.status().code(), path + ": " + parsed.status().message(), path);
  }
  config_ = std::make_shared<const DeviceConfig>(std::move(*parsed));
  ini_mtime_ns_ = mtime;
  ini_size_ = st.st_size;
  ini_inode_ = st.st_ino;
  return Status();
}

std::shared_ptr<const DeviceConfig> Device::config() {
  // The lock covers both the reload and the read of config_. Callers keep their own shared_ptr, so
  // a later reload never changes a config they already hold.
  std::lock_guard<std::mutex> hold(lock_);
  // A device.ini that no longer reads leaves the last good one in force.
  static_cast<void>(ReloadConfig());
  return config_;
}

FsStatus Device::Resolve(std::u16string_view path, ResolvedPath* out) {
  *out = ResolvedPath();
  // The output starts cleared, and only paths that begin with a separator resolve.
  if (path.empty() || !IsSeparator(path[0])) return FsStatus::kPathNotFound;
  // A run of separators counts as one, so "\\a//b\" gives the parts a and b and marks a trailing
  // separator.
  std::vector<std::u16string_view> parts;
  for (size_t i = 0; i < path.size();) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end;
  }
  out->trailing_separator = !parts.empty() && IsSeparator(path.back());
  for (std::u16string_view part : parts) {
    // No dot part is accepted, so a path never climbs out of the root or a card.
    if (part == u"." || part == u"..") return FsStatus::kPathNotFound;
  }
  const std::shared_ptr<const DeviceConfig> cfg = config();
  std::string dir = folder_ + "/root";
  size_t i = 0;
  // "\" alone is the root, which always exists and is a directory.
  if (parts.empty()) {
    out->kind = ResolvedPath::kRoot;
    out->host = dir;
    out->exists = out->directory = true;
    return FsStatus::kOk;
  }
  // Most paths name existing entries exactly, or a new entry of an existing
  // folder: one look at the whole host path settles them (and shows that a
  // card below which it lies is there).
  const CardConfig* card = cfg->FindCard(parts[0]);
  bool exact_tried = false;
  // Only a path below a card gets the early exact look there; a card name alone is handled further
  // down. A failed look is not repeated under the card.
  if (card && parts.size() > 1) {
    if (ResolveExact(card->host_folder, parts, 1, out)) {
      out->card = card->name;
      return FsStatus::kOk;
    }
    exact_tried = true;
  }
  // A configured card whose host folder is missing resolves as an ordinary folder of the root.
  if (card && IsDirectory(card->host_folder)) {
    dir = card->host_folder;
    out->card = card->name;
    i = 1;
    if (parts.size() == 1) {
      out->kind = ResolvedPath::kCardRoot;
      out->host = dir;
      out->exists = out->directory = true;
      return FsStatus::kOk;
    }
    // "\Card\Vol:" with no trailing separator names the card's volume; the walk would refuse it as
    // a name.
    if (parts.size() == 2 && EqualsIgnoreCase(parts[1], u"Vol:") && !out->trailing_separator) {
      out->kind = ResolvedPath::kVolume;
      out->host = dir;
      out->exists = true;
      return FsStatus::kOk;
    }
  } else {
    exact_tried = false;  // the path lies below the root, not the card
  }
  // Below the root the exact look happens here, since only card paths had it already.
  if (!exact_tried && ResolveExact(dir, parts, i, out)) return FsStatus::kOk;
  struct stat st;
  // The walk tries each part by its exact name, then by its case-folded match in the current
  // folder. For "\SD\Maps\x.dat" with the host folder stored as "maps", the stat of "Maps" fails
  // and the folded lookup finds "maps".
  for (; i < parts.size(); ++i) {
    if (!ValidName(parts[i])) return FsStatus::kPathNotFound;
    const bool last = i + 1 == parts.size();
    std::string candidate = dir + "/" + Utf16ToUtf8(parts[i]);
    bool found = ::stat(candidate.c_str(), &st) == 0;
    std::string name;
    if (!found && folded_->Find(dir, parts[i], &name) == FoldedNames::Lookup::kFound) {
      candidate = dir + "/" + name;
      found = ::stat(candidate.c_str(), &st) == 0;
    }
    // A missing last part is a new entry of an existing folder: the result is kOk with exists
    // false and the exact spelling as host path. A missing folder on the way fails.
    if (!found) {
      if (!last) return FsStatus::kPathNotFound;
      out->host = std::move(candidate);
      return FsStatus::kOk;
    }
    if (!last) {
      // A file on the way cannot hold further parts.
      if (!S_ISDIR(st.st_mode)) return FsStatus::kPathNotFound;
      dir = std::move(candidate);
      continue;
    }
    out->host = std::move(candidate);
    out->exists = true;
    out->directory = S_ISDIR(st.st_mode);
    out->host_device = st.st_dev;
    out->inode = st.st_ino;
  }
  return FsStatus::kOk;
}

// The entries parts[first...] below `dir` when their exact names lead to an
// entry, or to a missing last entry of an existing folder that holds no
// other case of its name. False when the walk has to go name by name.
bool Device::ResolveExact(const std::string& dir, const std::vector<std::u16string_view>& parts,
                          size_t first, ResolvedPath* out) {
  // All parts are joined with their exact spelling. An invalid name sends the caller to the walk,
  // which refuses it.
  std::string exact = dir;
  for (size_t k = first; k < parts.size(); ++k) {
    if (!ValidName(parts[k])) return false;
    exact += '/';
    exact += Utf16ToUtf8(parts[k]);
  }
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0) {
    out->host = std::move(exact);
    out->exists = true;
    out->directory = S_ISDIR(st.st_mode);
    out->host_device = st.st_dev;
    out->inode = st.st_ino;
    return true;
  }
  // Any error other than a missing entry, such as a file on the way, leaves the decision to the
  // walk.
  if (errno != ENOENT) return false;
  const std::string parent = exact.substr(0, exact.find_last_of('/'));
  std::string name;
  // Only the last part is looked up case-insensitively. kMissing means no entry of that name in
  // any case, so the exact spelling names a new entry.
  switch (folded_->Find(parent, parts.back(), &name)) {
    case FoldedNames::Lookup::kMissing:
      out->host = std::move(exact);
      return true;
    case FoldedNames::Lookup::kFound:
      // If the folded match no longer stats, the walk decides instead.
      if (::stat((parent + "/" + name).c_str(), &st) != 0) return false;
      out->host = parent + "/" + name;
      out->exists = true;
      out->directory = S_ISDIR(st.st_mode);
      out->host_device = st.st_dev;
      out->inode = st.st_ino;
      return true;
    case FoldedNames::Lookup::kNoFolder:
      return false;  // a folder on the way differs in case, or is missing
  }
  return false;
}

// A program file is known by its inode, whatever path leads to it.
std::string Device::ProgramLockPath(const std::string& host_path) {
  struct stat st;
  // Empty when the file cannot be stat'ed, which IsProgramFileLocked reads as not locked.
  if (::stat(host_path.c_str(), &st) != 0) return {};
  return LockPathOf(st.st_dev, st.st_ino);
}

std::string Device::LockPathOf(uint64_t host_device, uint64_t inode) const {
  // The host device and inode are written in hex, so device 0x803 with inode 0x1a2b gives
  // "803-1a2b.lock". Two 16-digit numbers with the dash and suffix fit in 48 bytes.
  char name[48];
  std::snprintf(name, sizeof name, "%llx-%llx.lock", static_cast<unsigned long long>(host_device),
                static_cast<unsigned long long>(inode));
  return folder_ + "/run/locks/" + name;
}

bool Device::IsProgramFileLocked(const std::string& host_path) {
  const std::string lock = ProgramLockPath(host_path);
  return !lock.empty() && IsLockHeld(lock);
}

bool Device::IsLockHeld(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  // With no lock file there is no lock.
  if (fd < 0) return false;
  // Asks whether a write lock could be placed, without placing it, so that
  // two processes asking at once never see each other's probe.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // F_OFD_GETLK sets l_type to F_UNLCK when no conflicting lock exists; a failed call counts as
  // not held.
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

FsStatus Device::CheckNotLocked(const ResolvedPath& path) {
  // Only existing files are checked; a new entry or a directory has no lock.
  if (path.exists && !path.directory && IsLockHeld(LockPathOf(path.host_device, path.inode))) {
    return FsStatus::kSharingViolation;
  }
  return FsStatus::kOk;
}

Result<std::unique_ptr<File>> Device::Open(std::u16string_view path, const OpenOptions& options) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return OpenFailure(s, path);
  // Root, card root, volume and directories cannot be opened as files.
  if (r.kind != ResolvedPath::kEntry || r.directory) {
    return OpenFailure(FsStatus::kAccessDenied, path);
  }
  // A trailing separator names a folder, so it cannot name a file.
  if (r.trailing_separator) return OpenFailure(FsStatus::kPathNotFound, path);
  if (options.write) {
    if (const FsStatus s = CheckNotLocked(r); s != FsStatus::kOk) return OpenFailure(s, path);
  }
  // A new file adds a name to its parent folder, so the folded-name cache is told before and
  // after. Opening an existing file changes no name.
  const bool created = !r.exists;
  const FoldedNames::Before before =
      created ? folded_->BeforeChange(ParentOf(r.host)) : FoldedNames::Before();
  Result<std::unique_ptr<File>> file = OpenHostFile(r.host, options);
  // The failure names the device path, not the host file behind it.
  if (!file.ok()) return OpenFailure(FsStatusFromCode(file.status().code()), path);
  if (created) folded_->AfterChange(ParentOf(r.host), before, {}, LeafOf(r.host));
  return file;
}

FsStatus Device::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  // The root is a plain directory, a card root carries the card bit, and a volume has no
  // attributes.
  switch (r.kind) {
    case ResolvedPath::kRoot:
      *attributes = kAttributeDirectory;
      return FsStatus::kOk;
    case ResolvedPath::kCardRoot:
      *attributes = kAttributeCard;
      return FsStatus::kOk;
    case ResolvedPath::kVolume:
      return FsStatus::kFileNotFound;
    case ResolvedPath::kEntry:
      break;
  }
  if (!r.exists) return FsStatus::kFileNotFound;
  // A trailing separator after a file asks for that file as a folder.
  if (r.trailing_separator && !r.directory) return FsStatus::kPathNotFound;
  HostEntry entry;
  int error = 0;
  // The entry is stat'ed again so its read-only state is current; a failure maps its errno.
  if (!StatPath(r.host, &entry, &error)) return StatusFromErrno(error);
  *attributes = EntryAttributes(entry) | (IsSymbolicLink(r.host) ? kAttributeLink : 0);
  return FsStatus::kOk;
}

FsStatus Device::Find(std::u16string_view pattern, std::vector<FindEntry>* entries) {
  entries->clear();
  // The pattern splits after its last separator: "\Maps\*.dat" gives the folder "\Maps\" and the
  // wanted name "*.dat". A pattern with no separator fails.
  size_t sep = pattern.size();
  while (sep > 0 && !IsSeparator(pattern[sep - 1])) --sep;
  if (sep == 0) return FsStatus::kPathNotFound;
  const std::u16string_view wanted = pattern.substr(sep);
  ResolvedPath r;
  if (const FsStatus s = Resolve(pattern.substr(0, sep), &r); s != FsStatus::kOk) return s;
  // The volume resolves as existing but cannot be listed.
  if (!r.exists || !r.directory || r.kind == ResolvedPath::kVolume) return FsStatus::kPathNotFound;
  std::vector<HostEntry> listing;
  int error = 0;
  if (!ListDirectory(r.host, &listing, &error)) return FsStatus::kPathNotFound;
  const std::shared_ptr<const DeviceConfig> cfg = config();
  // In the root, host folders named like a card whose folder exists are skipped. The cards are
  // added after the listing, with size 0.
  for (const HostEntry& e : listing) {
    std::u16string name = Utf8ToUtf16(e.name);
    // A card shadows a root folder of the same name.
    if (r.kind == ResolvedPath::kRoot && cfg->FindCard(name) &&
        IsDirectory(cfg->FindCard(name)->host_folder)) {
      continue;
    }
    if (MatchWildcard(wanted, name))
      entries->push_back({std::move(name), EntryAttributes(e), e.size});
  }
  if (r.kind == ResolvedPath::kRoot) {
    for (const CardConfig& card : cfg->cards) {
      if (IsDirectory(card.host_folder) && MatchWildcard(wanted, card.name)) {
        entries->push_back({card.name, kAttributeCard, 0});
      }
    }
  }
  // Names sort case-insensitively, and exact code-unit order breaks ties, so "A" comes before "a"
  // and the order never depends on the host listing.
  std::sort(entries->begin(), entries->end(), [](const FindEntry& a, const FindEntry& b) {
    const int c = CompareIgnoreCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return FsStatus::kOk;
}

FsStatus Device::DeleteFile(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  // Root, card root, volume and directories are refused before existence is checked.
  if (r.kind != ResolvedPath::kEntry || r.directory) return FsStatus::kAccessDenied;
  if (!r.exists) return FsStatus::kFileNotFound;
  HostEntry entry;
  // A read-only file is refused. If the stat fails, the delete goes on to the lock and use checks.
  if (StatPath(r.host, &entry) && entry.read_only) return FsStatus::kAccessDenied;
  if (const FsStatus s = CheckNotLocked(r); s != FsStatus::kOk) return s;
  if (const FsStatus s = CheckNotInUse(r.host); s != FsStatus::kOk) return s;
  // The snapshot is taken before the remove so that AfterChange can record the dropped name.
  const FoldedNames::Before before = folded_->BeforeChange(ParentOf(r.host));
  int error = 0;
  if (!RemoveFile(r.host, &error)) return StatusFromErrno(error);
  folded_->AfterChange(ParentOf(r.host), before, LeafOf(r.host), {});
  return FsStatus::kOk;
}

FsStatus Device::CreateDirectory(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  // Root, card root and volume all resolve as existing, so they report kAlreadyExists.
  if (r.exists) return FsStatus::kAlreadyExists;
  const FoldedNames::Before before = folded_->BeforeChange(ParentOf(r.host));
  int error = 0;
  if (!MakeDirectory(r.host, &error)) return StatusFromErrno(error);
  folded_->AfterChange(ParentOf(r.host), before, {}, LeafOf(r.host));
  // Made hears of the new folder only after its parent's cache has learned the name.
  folded_->Made(r.host);
  return FsStatus::kOk;
}

FsStatus Device::RemoveDirectory(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  if (r.kind != ResolvedPath::kEntry) return FsStatus::kAccessDenied;
  if (!r.exists) return FsStatus::kFileNotFound;
  if (!r.directory) return FsStatus::kPathNotFound;
  const FoldedNames::Before before = folded_->BeforeChange(ParentOf(r.host));
  int error = 0;
  if (platform::RemoveDirectory(r.host, &error)) {
    folded_->AfterChange(ParentOf(r.host), before, LeafOf(r.host), {});
    return FsStatus::kOk;
  }
  // An EEXIST from the host remove is reported as a non-empty folder; other errors map their
  // errno.
  return error == EEXIST ? FsStatus::kNotEmpty : StatusFromErrno(error);
}

FsStatus Device::MoveFile(std::u16string_view from, std::u16string_view to) {
  ResolvedPath a, b;
  if (const FsStatus s = Resolve(from, &a); s != FsStatus::kOk) return s;
  if (const FsStatus s = Resolve(to, &b); s != FsStatus::kOk) return s;
  if (a.kind != ResolvedPath::kEntry || b.kind != ResolvedPath::kEntry) {
    return FsStatus::kAccessDenied;
  }
  if (!a.exists) return FsStatus::kFileNotFound;
  // The target must be new; ReplaceFile is the operation that overwrites.
  if (b.exists) return FsStatus::kAlreadyExists;
  // Only the source is lock-checked, since the target does not exist yet. A directory skips the
  // in-use check.
  if (const FsStatus s = CheckNotLocked(a); s != FsStatus::kOk) return s;
  if (!a.directory) {
    if (const FsStatus s = CheckNotInUse(a.host); s != FsStatus::kOk) return s;
  }
  return RenameTracked(a, b, [&] { return MoveHostEntry(a, b); });
}

FsStatus Device::RenameTracked(const ResolvedPath& a, const ResolvedPath& b,
                               const std::function<FsStatus()>& rename) {
  // Both parent folders are snapshotted before the rename; within one folder a single snapshot
  // records the old and new leaf together. The cache changes only when the rename succeeds.
  const std::string from_dir = ParentOf(a.host), to_dir = ParentOf(b.host);
  const FoldedNames::Before before_from = folded_->BeforeChange(from_dir);
  const FoldedNames::Before before_to =
      from_dir == to_dir ? before_from : folded_->BeforeChange(to_dir);
  const FsStatus renamed = rename();
  if (renamed == FsStatus::kOk) {
    if (from_dir == to_dir) {
      folded_->AfterChange(from_dir, before_from, LeafOf(a.host), LeafOf(b.host));
    } else {
      folded_->AfterChange(from_dir, before_from, LeafOf(a.host), {});
      folded_->AfterChange(to_dir, before_to, {}, LeafOf(b.host));
    }
  }
  return renamed;
}

FsStatus Device::MoveHostEntry(const ResolvedPath& a, const ResolvedPath& b) {
  int error = 0;
  if (RenamePath(a.host, b.host, &error)) return FsStatus::kOk;
  // EXDEV means the two paths are on different host file systems. A directory is not carried
  // across and gets the error; a file is copied with fail-if-exists and then removed.
  if (error != EXDEV || a.directory) return StatusFromErrno(error);
  // Between a card and the internal store: copy, then delete.
  if (const FsStatus s = CopyHostFile(a.host, b.host, true); s != FsStatus::kOk) return s;
  return RemoveFile(a.host, &error) ? FsStatus::kOk : StatusFromErrno(error);
}

FsStatus Device::ReplaceFile(std::u16string_view from, std::u16string_view to) {
  ResolvedPath a, b;
  if (const FsStatus s = Resolve(from, &a); s != FsStatus::kOk) return s;
  if (const FsStatus s = Resolve(to, &b); s != FsStatus::kOk) return s;
  // Only a file may replace. The target may or may not exist, and both must be unlocked.
  if (a.kind != ResolvedPath::kEntry || b.kind != ResolvedPath::kEntry || a.directory) {
    return FsStatus::kAccessDenied;
  }
  if (!a.exists) return FsStatus::kFileNotFound;
  if (const FsStatus s = CheckNotLocked(a); s != FsStatus::kOk) return s;
  if (const FsStatus s = CheckNotLocked(b); s != FsStatus::kOk) return s;
  return RenameTracked(a, b, [&] { return ReplaceHostFile(a.host, b.host); });
}

FsStatus Device::CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) {
  ResolvedPath a, b;
  if (const FsStatus s = Resolve(from, &a); s != FsStatus::kOk) return s;
  if (const FsStatus s = Resolve(to, &b); s != FsStatus::kOk) return s;
  if (a.kind != ResolvedPath::kEntry || b.kind != ResolvedPath::kEntry || a.directory ||
      b.directory) {
    return FsStatus::kAccessDenied;
  }
  if (!a.exists) return FsStatus::kFileNotFound;
  // Only the target is lock-checked, since the source is only read.
  if (const FsStatus s = CheckNotLocked(b); s != FsStatus::kOk) return s;
  // Copying onto an existing file adds no name, so the cache is left alone; fail_if_exists decides
  // whether the file is overwritten.
  if (b.exists) return CopyHostFile(a.host, b.host, fail_if_exists);
  const FoldedNames::Before before = folded_->BeforeChange(ParentOf(b.host));
  const FsStatus copied = CopyHostFile(a.host, b.host, fail_if_exists);
  if (copied == FsStatus::kOk) folded_->AfterChange(ParentOf(b.host), before, {}, LeafOf(b.host));
  return copied;
}

std::u16string Device::ProgramPath() {
  // lock_ guards program_path_ as well as the config.
  std::lock_guard<std::mutex> hold(lock_);
  return program_path_;
}

void Device::SetProgramPath(std::u16string path) {
  std::lock_guard<std::mutex> hold(lock_);
  program_path_ = std::move(path);
}

SystemInformation Device::SystemInfo() {
  // The values come from whichever config is in force at the time of the call.
  const std::shared_ptr<const DeviceConfig> cfg = config();
  SystemInformation info;
  info.version_major = cfg->version_major;
  info.version_minor = cfg->version_minor;
  info.platform_type = cfg->platform;
  info.oem = cfg->oem;
  info.lcid = cfg->lcid;
  return info;
}

bool Device::SpecialFolder(int number, std::u16string* path) {
  const std::shared_ptr<const DeviceConfig> cfg = config();
  switch (number) {
    // Programs and program files come from device.ini, while the start menu and Windows folders
    // are fixed. Any other number returns false and leaves path untouched.
    case kFolderPrograms:
      *path = cfg->programs_menu;
      return true;
    case kFolderStartMenu:
      *path = u"\\Windows\\Start Menu";
      return true;
    case kFolderWindows:
      *path = u"\\Windows";
      return true;
    case kFolderProgramFiles:
      *path = cfg->program_files;
      return true;
    default:
      return false;
  }
}

FsStatus Device::CreateShortcut(std::u16string_view shortcut, std::u16string_view target) {
  // kCreateNew makes an existing shortcut a failure; the text is written from offset 0.
  Result<std::unique_ptr<File>> opened = Open(shortcut, {true, Disposition::kCreateNew, true});
  if (!opened.ok()) return FsStatusFromCode(opened.status().code());
  std::unique_ptr<File>& file = *opened;
  const std::string text = FormatShortcutText(target);
  return file->WriteAt(text.data(), text.size(), 0) ? FsStatus::kOk : file->status();
}

FsStatus Device::ReadShortcut(std::u16string_view shortcut, std::u16string* target) {
  Result<std::unique_ptr<File>> opened = Open(shortcut, {false, Disposition::kOpenExisting, true});
  if (!opened.ok()) return FsStatusFromCode(opened.status().code());
  std::unique_ptr<File>& file = *opened;
  // Only the first 4096 bytes are read and parsed. Text the parser rejects is reported as an I/O
  // error.
  char buffer[4096];
  const int64_t n = file->ReadAt(buffer, sizeof buffer, 0);
  if (n < 0) return file->status();
  const std::string_view text(buffer, static_cast<size_t>(n));
  return ParseShortcutText(text, target) ? FsStatus::kOk : FsStatus::kIoError;
}

bool Device::Log(std::initializer_list<std::string_view> fields) {
  // The fields are joined by tabs into one line ending in a newline and appended to device.log.
  // The result says whether the append succeeded.
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += '\t';
    line += Sanitize(field);
  }
  line += '\n';
  return files_.load()->Append(folder_ + "/device.log", line).ok();
}

Device* CurrentDevice() { return g_device.load(); }

// Returns the device that was installed before.
Device* InstallDevice(Device* device) { return g_device.exchange(device); }

}  // namespace platform
