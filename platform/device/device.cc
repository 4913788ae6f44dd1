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

#include "platform/unicode.h"

namespace platform {
namespace {

std::atomic<Device*> g_device{nullptr};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Characters no device name may hold.
bool ValidName(std::u16string_view name) {
  for (char16_t c : name) {
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
        c == u'*') {
      return false;
    }
  }
  return true;
}

bool SameAsciiFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The entry of `dir` whose name equals `wanted` without regard to case; the
// smallest such name when several do.
bool FindFolded(const std::string& dir, std::u16string_view wanted, std::string* found) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  const std::string wanted8 = Utf16ToUtf8(wanted);
  const bool ascii = IsAscii(wanted8);
  bool any = false;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const bool match = ascii && IsAscii(name) ? SameAsciiFold(name, wanted8)
                                              : EqualsIgnoreCase(Utf8ToUtf16(name), wanted);
    if (match && (!any || name < *found)) {
      *found = std::string(name);
      any = true;
    }
  }
  closedir(d);
  return any;
}

uint32_t EntryAttributes(const HostEntry& e) {
  if (e.directory) return kAttributeDirectory | (e.read_only ? kAttributeReadOnly : 0);
  return e.read_only ? kAttributeReadOnly : kAttributeNormal;
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string Sanitize(std::string_view field) {
  std::string out(field);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace

Device::Device(std::string folder)
    : folder_(std::move(folder)), files_(&HostDeviceFiles()), registry_(folder_) {}

void Device::SetFiles(DeviceFiles* files) {
  files_.store(files);
  registry_.SetFiles(files);
}
Device::~Device() = default;

std::unique_ptr<Device> Device::Open(const std::string& folder, std::string* error) {
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) {
    *error = folder + ": " + ErrorText(errno);
    return nullptr;
  }
  std::string absolute = real;
  free(real);
  HostEntry entry;
  if (!StatPath(absolute + "/device.ini", &entry) || entry.directory) {
    *error = folder + " is not a device folder (it has no device.ini; make one with cedev new)";
    return nullptr;
  }
  if (!IsDirectory(absolute + "/root")) {
    *error = folder + " is not a device folder (it has no root folder)";
    return nullptr;
  }
  std::unique_ptr<Device> device(new Device(absolute));
  if (!device->ReloadConfig(error)) return nullptr;
  MakeDirectory(absolute + "/run");
  return device;
}

bool Device::ReloadConfig(std::string* error) {
  const std::string path = folder_ + "/device.ini";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = path + ": " + ErrorText(errno);
    return false;
  }
  const int64_t mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  if (config_ && mtime == ini_mtime_ns_ && st.st_size == ini_size_ && st.st_ino == ini_inode_) {
    return true;
  }
  std::string text;
  int failure = 0;
  if (!ReadWholeFile(path, &text, &failure)) {
    *error = path + ": " + ErrorText(failure);
    return false;
  }
  auto config = std::make_shared<DeviceConfig>();
  std::string why;
  if (!ParseDeviceConfig(text, folder_, config.get(), &why)) {
    *error = path + ": " + why;
    return false;
  }
  config_ = std::move(config);
  ini_mtime_ns_ = mtime;
  ini_size_ = st.st_size;
  ini_inode_ = st.st_ino;
  return true;
}

std::shared_ptr<const DeviceConfig> Device::config() {
  std::lock_guard<std::mutex> hold(lock_);
  std::string ignored;
  ReloadConfig(&ignored);
  return config_;
}

FsStatus Device::Resolve(std::u16string_view path, ResolvedPath* out) {
  *out = ResolvedPath();
  if (path.empty() || !IsSeparator(path[0])) return FsStatus::kPathNotFound;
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
    if (part == u"." || part == u"..") return FsStatus::kPathNotFound;
  }
  const std::shared_ptr<const DeviceConfig> cfg = config();
  std::string dir = folder_ + "/root";
  size_t i = 0;
  if (parts.empty()) {
    out->kind = ResolvedPath::kRoot;
    out->host = dir;
    out->exists = out->directory = true;
    return FsStatus::kOk;
  }
  if (const CardConfig* card = cfg->FindCard(parts[0]); card && IsDirectory(card->host_folder)) {
    dir = card->host_folder;
    out->card = card->name;
    i = 1;
    if (parts.size() == 1) {
      out->kind = ResolvedPath::kCardRoot;
      out->host = dir;
      out->exists = out->directory = true;
      return FsStatus::kOk;
    }
    if (parts.size() == 2 && EqualsIgnoreCase(parts[1], u"Vol:") && !out->trailing_separator) {
      out->kind = ResolvedPath::kVolume;
      out->host = dir;
      out->exists = true;
      return FsStatus::kOk;
    }
  }
  for (; i < parts.size(); ++i) {
    if (!ValidName(parts[i])) return FsStatus::kPathNotFound;
    const bool last = i + 1 == parts.size();
    std::string candidate = dir + "/" + Utf16ToUtf8(parts[i]);
    struct stat st;
    bool found = ::stat(candidate.c_str(), &st) == 0;
    std::string name;
    if (!found && FindFolded(dir, parts[i], &name)) {
      candidate = dir + "/" + name;
      found = ::stat(candidate.c_str(), &st) == 0;
    }
    if (!found) {
      if (!last) return FsStatus::kPathNotFound;
      out->host = std::move(candidate);
      return FsStatus::kOk;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return FsStatus::kPathNotFound;
      dir = std::move(candidate);
      continue;
    }
    out->host = std::move(candidate);
    out->exists = true;
    out->directory = S_ISDIR(st.st_mode);
  }
  return FsStatus::kOk;
}

std::string Device::ProgramLockPath(const std::string& host_path) {
  char* real = realpath(host_path.c_str(), nullptr);
  const std::string canonical = real ? real : host_path;
  free(real);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(Fnv1a(canonical)));
  return folder_ + "/run/locks/" + name;
}

bool Device::IsProgramFileLocked(const std::string& host_path) {
  const std::string lock = ProgramLockPath(host_path);
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Asks whether a write lock could be placed, without placing it, so that
  // two processes asking at once never see each other's probe.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

FsStatus Device::CheckNotLocked(const ResolvedPath& path) {
  if (path.exists && !path.directory && IsProgramFileLocked(path.host)) {
    return FsStatus::kSharingViolation;
  }
  return FsStatus::kOk;
}

std::unique_ptr<File> Device::Open(std::u16string_view path, const OpenOptions& options,
                                   FsStatus* status) {
  ResolvedPath r;
  *status = Resolve(path, &r);
  if (*status != FsStatus::kOk) return nullptr;
  if (r.kind != ResolvedPath::kEntry || r.directory) {
    *status = FsStatus::kAccessDenied;
    return nullptr;
  }
  if (r.trailing_separator) {
    *status = FsStatus::kPathNotFound;
    return nullptr;
  }
  if (options.write && (*status = CheckNotLocked(r)) != FsStatus::kOk) return nullptr;
  return OpenHostFile(r.host, options, status);
}

FsStatus Device::GetAttributes(std::u16string_view path, uint32_t* attributes) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  switch (r.kind) {
    case ResolvedPath::kRoot: *attributes = kAttributeDirectory; return FsStatus::kOk;
    case ResolvedPath::kCardRoot: *attributes = kAttributeCard; return FsStatus::kOk;
    case ResolvedPath::kVolume: return FsStatus::kFileNotFound;
    case ResolvedPath::kEntry: break;
  }
  if (!r.exists) return FsStatus::kFileNotFound;
  if (r.trailing_separator && !r.directory) return FsStatus::kPathNotFound;
  HostEntry entry;
  int error = 0;
  if (!StatPath(r.host, &entry, &error)) return StatusFromErrno(error);
  *attributes = EntryAttributes(entry) | (IsSymbolicLink(r.host) ? kAttributeLink : 0);
  return FsStatus::kOk;
}

FsStatus Device::Find(std::u16string_view pattern, std::vector<FindEntry>* entries) {
  entries->clear();
  size_t sep = pattern.size();
  while (sep > 0 && !IsSeparator(pattern[sep - 1])) --sep;
  if (sep == 0) return FsStatus::kPathNotFound;
  const std::u16string_view wanted = pattern.substr(sep);
  ResolvedPath r;
  if (const FsStatus s = Resolve(pattern.substr(0, sep), &r); s != FsStatus::kOk) return s;
  if (!r.exists || !r.directory || r.kind == ResolvedPath::kVolume) return FsStatus::kPathNotFound;
  std::vector<HostEntry> listing;
  int error = 0;
  if (!ListDirectory(r.host, &listing, &error)) return FsStatus::kPathNotFound;
  const std::shared_ptr<const DeviceConfig> cfg = config();
  for (const HostEntry& e : listing) {
    std::u16string name = Utf8ToUtf16(e.name);
    // A card shadows a root folder of the same name.
    if (r.kind == ResolvedPath::kRoot && cfg->FindCard(name) &&
        IsDirectory(cfg->FindCard(name)->host_folder)) {
      continue;
    }
    if (MatchWildcard(wanted, name)) entries->push_back({std::move(name), EntryAttributes(e), e.size});
  }
  if (r.kind == ResolvedPath::kRoot) {
    for (const CardConfig& card : cfg->cards) {
      if (IsDirectory(card.host_folder) && MatchWildcard(wanted, card.name)) {
        entries->push_back({card.name, kAttributeCard, 0});
      }
    }
  }
  std::sort(entries->begin(), entries->end(), [](const FindEntry& a, const FindEntry& b) {
    const int c = CompareIgnoreCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return FsStatus::kOk;
}

FsStatus Device::DeleteFile(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  if (r.kind != ResolvedPath::kEntry || r.directory) return FsStatus::kAccessDenied;
  if (!r.exists) return FsStatus::kFileNotFound;
  HostEntry entry;
  if (StatPath(r.host, &entry) && entry.read_only) return FsStatus::kAccessDenied;
  if (const FsStatus s = CheckNotLocked(r); s != FsStatus::kOk) return s;
  if (const FsStatus s = CheckNotInUse(r.host); s != FsStatus::kOk) return s;
  int error = 0;
  return RemoveFile(r.host, &error) ? FsStatus::kOk : StatusFromErrno(error);
}

FsStatus Device::CreateDirectory(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  if (r.exists) return FsStatus::kAlreadyExists;
  int error = 0;
  return MakeDirectory(r.host, &error) ? FsStatus::kOk : StatusFromErrno(error);
}

FsStatus Device::RemoveDirectory(std::u16string_view path) {
  ResolvedPath r;
  if (const FsStatus s = Resolve(path, &r); s != FsStatus::kOk) return s;
  if (r.kind != ResolvedPath::kEntry) return FsStatus::kAccessDenied;
  if (!r.exists) return FsStatus::kFileNotFound;
  if (!r.directory) return FsStatus::kPathNotFound;
  int error = 0;
  if (platform::RemoveDirectory(r.host, &error)) return FsStatus::kOk;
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
  if (b.exists) return FsStatus::kAlreadyExists;
  if (const FsStatus s = CheckNotLocked(a); s != FsStatus::kOk) return s;
  if (!a.directory) {
    if (const FsStatus s = CheckNotInUse(a.host); s != FsStatus::kOk) return s;
  }
  int error = 0;
  if (RenamePath(a.host, b.host, &error)) return FsStatus::kOk;
  if (error != EXDEV || a.directory) return StatusFromErrno(error);
  // Between a card and the internal store: copy, then delete.
  if (const FsStatus s = CopyHostFile(a.host, b.host, true); s != FsStatus::kOk) return s;
  return RemoveFile(a.host, &error) ? FsStatus::kOk : StatusFromErrno(error);
}

FsStatus Device::ReplaceFile(std::u16string_view from, std::u16string_view to) {
  ResolvedPath a, b;
  if (const FsStatus s = Resolve(from, &a); s != FsStatus::kOk) return s;
  if (const FsStatus s = Resolve(to, &b); s != FsStatus::kOk) return s;
  if (a.kind != ResolvedPath::kEntry || b.kind != ResolvedPath::kEntry || a.directory) {
    return FsStatus::kAccessDenied;
  }
  if (!a.exists) return FsStatus::kFileNotFound;
  if (const FsStatus s = CheckNotLocked(a); s != FsStatus::kOk) return s;
  if (const FsStatus s = CheckNotLocked(b); s != FsStatus::kOk) return s;
  return ReplaceHostFile(a.host, b.host);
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
  if (const FsStatus s = CheckNotLocked(b); s != FsStatus::kOk) return s;
  return CopyHostFile(a.host, b.host, fail_if_exists);
}

std::u16string Device::ProgramPath() {
  std::lock_guard<std::mutex> hold(lock_);
  return program_path_;
}

void Device::SetProgramPath(std::u16string path) {
  std::lock_guard<std::mutex> hold(lock_);
  program_path_ = std::move(path);
}

SystemInformation Device::SystemInfo() {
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
    case kFolderPrograms: *path = cfg->programs_menu; return true;
    case kFolderStartMenu: *path = u"\\Windows\\Start Menu"; return true;
    case kFolderWindows: *path = u"\\Windows"; return true;
    case kFolderProgramFiles: *path = cfg->program_files; return true;
    default: return false;
  }
}

FsStatus Device::CreateShortcut(std::u16string_view shortcut, std::u16string_view target) {
  FsStatus status;
  std::unique_ptr<File> file = Open(shortcut, {true, Disposition::kCreateNew, true}, &status);
  if (!file) return status;
  const std::string text = std::to_string(target.size()) + "#" + Utf16ToUtf8(target);
  return file->WriteAt(text.data(), text.size(), 0) ? FsStatus::kOk : file->status();
}

FsStatus Device::ReadShortcut(std::u16string_view shortcut, std::u16string* target) {
  FsStatus status;
  std::unique_ptr<File> file = Open(shortcut, {false, Disposition::kOpenExisting, true}, &status);
  if (!file) return status;
  char buffer[4096];
  const int64_t n = file->ReadAt(buffer, sizeof buffer, 0);
  if (n < 0) return file->status();
  std::string_view text(buffer, static_cast<size_t>(n));
  const size_t hash = text.find('#');
  if (hash == 0 || hash == std::string_view::npos || hash > 9) return FsStatus::kIoError;
  size_t count = 0;
  for (char c : text.substr(0, hash)) {
    if (c < '0' || c > '9') return FsStatus::kIoError;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  std::u16string rest = Utf8ToUtf16(text.substr(hash + 1));
  while (!rest.empty() && (rest.back() == u'\n' || rest.back() == u'\r')) rest.pop_back();
  if (count < rest.size()) rest.resize(count);
  *target = std::move(rest);
  return FsStatus::kOk;
}

bool Device::Log(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += '\t';
    line += Sanitize(field);
  }
  line += '\n';
  int error = 0;
  return files_.load()->Append(folder_ + "/device.log", line, &error);
}

Device* CurrentDevice() { return g_device.load(); }

Device* InstallDevice(Device* device) { return g_device.exchange(device); }

}  // namespace platform
