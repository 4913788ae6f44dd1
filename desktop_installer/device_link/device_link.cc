/*
 * Wraps a dynamically loaded RAPI library as a device link for file, folder, shortcut and process
 * operations on a connected device. `Load` picks the first candidate library that loads and
 * `Connect` starts a session. Any failure to connect unloads the library again, and every other
 * method returns failure without calling the library while it is unloaded. Paths travel as narrow
 * strings and are widened for each call. Text coming back from the device is kept only when it
 * round-trips through the narrow form. `made_folder_` caches the last folder created and is
 * cleared whenever the session or library changes.
 */
#include "pelquin/device_link.h"

#include <cstdlib>

namespace pelquin {
namespace {

using fw::CNarrowString;
using fw::CWideString;

constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kTemporary = 0x100;
// Size in characters of the buffers that receive paths from the device. The same value is passed
// to each call.
constexpr uint32_t kPathRoom = 260;

// A heap-held reference for the process-wide link. `ReleaseInstance` deletes it, which drops that
// reference.
fw::CRef<CDeviceLink>* g_instance = nullptr;

CWideString Wide(const CNarrowString& path) { return fw::NarrowToWide(path); }

// The text before the last backslash (empty when there is none).
CNarrowString ParentOf(const CNarrowString& path) {
  // The result is empty both when there is no backslash and when the only one is the leading one,
  // so `ParentOf("\\a")` is "".
  const int slash = path.FindLast('\\');
  return slash < 0 ? CNarrowString() : path.Substring(0, slash);
}

// A path or text from the device, when it has a code page 1252 form.
bool FromDevice(std::u16string_view text, CNarrowString* narrow) {
  // Converts to narrow and back again, and rejects the text unless the round trip gives back
  // exactly the original. Characters with no narrow form therefore fail instead of being silently
  // altered.
  const CNarrowString converted = fw::WideToNarrow(CWideString(text));
  if (fw::NarrowToWide(converted).View() != text) return false;
  *narrow = converted;
  return true;
}

}  // namespace

// The override variable, when set and non-empty, becomes the only candidate. Otherwise the program
// folder's copy comes first and the bare name second. For example, "/opt/pelquin\\" becomes
// "/opt/pelquin/librapi.so".
std::vector<std::string> RapiLibraryCandidates(const CNarrowString& program_folder) {
  const char* chosen = std::getenv("PELQUIN_RAPI");
  if (chosen != nullptr && *chosen != '\0') return {chosen};
  std::string folder = fw::WideToUtf8(Wide(program_folder));
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return {folder + "librapi.so", "librapi.so"};
}

bool DeviceSafeName(std::u16string_view name, CNarrowString* narrow) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
        c == u'<' || c == u'>' || c == u'|') {
      return false;
    }
  }
  return FromDevice(name, narrow);
}

CDeviceLink::CDeviceLink(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

CDeviceLink::~CDeviceLink() { Disconnect(); }

// `program_folder` is used only on the first call, when the instance is created. Later calls
// return the same link.
CDeviceLink& CDeviceLink::Instance(const CNarrowString& program_folder) {
  if (g_instance == nullptr) {
    g_instance = new fw::CRef<CDeviceLink>(new CDeviceLink(RapiLibraryCandidates(program_folder)));
  }
  return **g_instance;
}

void CDeviceLink::ReleaseInstance() {
  delete g_instance;
  g_instance = nullptr;
}

// Keeps the first candidate that loads and does not retry once a library is held.
bool CDeviceLink::Load() {
  if (library_) return true;
  for (const std::string& candidate : candidates_) {
    if (auto loaded = platform::RapiLibrary::Load(candidate); loaded.ok()) {
      library_ = std::move(*loaded);
      return true;
    }
  }
  return false;
}

// Clears the folder cache together with the library, so a newly loaded library never trusts
// folders made in an earlier session.
void CDeviceLink::Unload() {
  library_.reset();
  made_folder_ = CNarrowString();
}

// Only probes for the library. A library loaded here is released straight away, and one that was
// already held is left untouched.
bool CDeviceLink::LibraryPresent() {
  if (library_) return true;
  const bool loaded = Load();
  Unload();
  return loaded;
}

ConnectResult CDeviceLink::Connect() {
  if (!Load()) return ConnectResult::kNoLibrary;
  // A second `Connect` first ends the current session before starting a new one.
  if (connected_) {
    f()->CeRapiUninit();
    connected_ = false;
  }
  made_folder_ = CNarrowString();
  // The first field carries the structure's size. The session counts as started only when the init
  // call succeeds, its event fires within `kConnectWaitMs`, and the reported init result is also
  // OK.
  RapiInit init = {sizeof(RapiInit), 0, 0};
  const bool started = f()->CeRapiInitEx(&init) == kCeOk;
  if (started && platform::RapiLibrary::WaitForEvent(init.heRapiInit, kConnectWaitMs) &&
      init.hrRapiInit == kCeOk) {
    connected_ = true;
    return ConnectResult::kConnected;
  }
  // Uninit runs only when init itself succeeded. Unloading afterwards means a missing device
  // leaves no library loaded.
  if (started) f()->CeRapiUninit();
  Unload();
  return ConnectResult::kNoDevice;
}

void CDeviceLink::Disconnect() {
  // Uninit is skipped when no library is held, which makes `Disconnect` safe to repeat and to call
  // from the destructor.
  if (library_) f()->CeRapiUninit();
  connected_ = false;
  Unload();
}

bool CDeviceLink::LinkFailed() const { return !library_ || f()->CeRapiGetError() != kCeOk; }

uint32_t CDeviceLink::Attributes(const CNarrowString& path) {
  return library_ ? f()->CeGetFileAttributes(Wide(path).Text()) : kCeInvalidAttributes;
}

// Uses a find instead of attributes, so that a directory of the same name counts as not existing.
bool CDeviceLink::FileExists(const CNarrowString& path) {
  if (!library_) return false;
  CeFindData data;
  const CeHandle find = f()->CeFindFirstFile(Wide(path).Text(), &data);
  if (find == kCeInvalidHandle) return false;
  f()->CeFindClose(find);
  return (data.dwFileAttributes & kDirectory) == 0;
}

bool CDeviceLink::IsDirectory(const CNarrowString& path) {
  const uint32_t attributes = Attributes(path);
  return attributes != kCeInvalidAttributes && (attributes & kDirectory) != 0;
}

bool CDeviceLink::DeleteFile(const CNarrowString& path) {
  return library_ && f()->CeDeleteFile(Wide(path).Text()) != 0;
}

// A path with no attributes counts as free unless the link itself has failed. Otherwise the file
// is opened for write with no sharing. Only a sharing violation counts as locked, so other
// refusals, such as a read-only file, count as free.
LockState CDeviceLink::FileLockState(const CNarrowString& path) {
  if (Attributes(path) == kCeInvalidAttributes)
    return LinkFailed() ? LockState::kLinkLost : LockState::kFree;
  const CeHandle file = f()->CeCreateFile(Wide(path).Text(), kCeGenericWrite, 0, nullptr,
                                          kCeOpenExisting, kCeFileAttributeNormal, 0);
  if (file != kCeInvalidHandle) {
    f()->CeCloseHandle(file);
    return LockState::kFree;
  }
  if (LinkFailed()) return LockState::kLinkLost;
  return f()->CeGetLastError() == kCeErrorSharingViolation ? LockState::kLocked : LockState::kFree;
}

bool CDeviceLink::MoveFile(const CNarrowString& from, const CNarrowString& to) {
  if (!library_) return false;
  // An existing file at the target is deleted first so the move can replace it. A folder at the
  // target is left in place, and the move then fails.
  if (FileExists(to)) DeleteFile(to);
  return library_ && f()->CeMoveFile(Wide(from).Text(), Wide(to).Text()) != 0;
}

bool CDeviceLink::MakeFolders(const CNarrowString& path) {
  // An empty path, or one ending in ':', has no folder left to create. This is where the recursion
  // through `ParentOf` stops.
  if (path.IsEmpty() || path[path.Length() - 1] == ':') return true;
  // The cache matches only the exact path. Ancestors are still checked through the recursion, but
  // the recheck stops at the cached folder.
  if (library_ && path == made_folder_) return true;
  if (!MakeFolders(ParentOf(path)) || !library_) return false;
  // An existing directory is accepted as is. A file in the way makes `IsDirectory` false and the
  // create fail.
  if (!IsDirectory(path) && f()->CeCreateDirectory(Wide(path).Text(), nullptr) == 0) return false;
  made_folder_ = path;
  return true;
}

CNarrowString CDeviceLink::SpecialFolder(int number) {
  char16_t buffer[kPathRoom];
  CNarrowString path;
  if (!library_ || f()->CeGetSpecialFolderPath(number, kPathRoom, buffer) == 0 ||
      !FromDevice(buffer, &path)) {
    return CNarrowString();
  }
  return path;
}

CNarrowString CDeviceLink::ProgramsFolder() { return SpecialFolder(2); }
CNarrowString CDeviceLink::ProgramFilesFolder() { return SpecialFolder(38); }

bool CDeviceLink::ShortcutTarget(const CNarrowString& shortcut, CNarrowString* target) {
  char16_t buffer[kPathRoom];
  return library_ && f()->CeSHGetShortcutTarget(Wide(shortcut).Text(), buffer, kPathRoom) != 0 &&
         FromDevice(buffer, target);
}

bool CDeviceLink::CreateShortcut(const CNarrowString& shortcut, const CNarrowString& target) {
  return library_ && f()->CeSHCreateShortcut(Wide(shortcut).Text(), Wide(target).Text()) != 0;
}

bool CDeviceLink::StartProgram(const CNarrowString& program, const CNarrowString& argument) {
  if (!library_) return false;
  CeProcessInformation info = {};
  if (f()->CeCreateProcess(Wide(program).Text(), Wide(argument).Text(), nullptr, nullptr, 0, 0,
                           nullptr, nullptr, nullptr, &info) == 0) {
    return false;
  }
  f()->CeCloseHandle(info.hThread);
  f()->CeCloseHandle(info.hProcess);
  return true;
}

std::vector<CNarrowString> CDeviceLink::ListFiles(const CNarrowString& pattern) {
  std::vector<CNarrowString> files;
  if (!library_) return files;
  // Each result is the pattern's folder joined with the found name. Directories and names that
  // fail `DeviceSafeName` are skipped.
  const CNarrowString folder = ParentOf(pattern);
  CeFindData data;
  const CeHandle find = f()->CeFindFirstFile(Wide(pattern).Text(), &data);
  if (find == kCeInvalidHandle) return files;
  do {
    CNarrowString name;
    if ((data.dwFileAttributes & kDirectory) == 0 && DeviceSafeName(data.cFileName, &name)) {
      CNarrowString path = folder;
      path += '\\';
      path += name;
      files.push_back(path);
    }
  } while (f()->CeFindNextFile(find, &data) != 0);
  f()->CeFindClose(find);
  return files;
}

std::vector<CNarrowString> CDeviceLink::ListStorageCards() {
  std::vector<CNarrowString> cards;
  if (!library_) return cards;
  CeFindData data;
  const CeHandle find = f()->CeFindFirstFile(u"\\*", &data);
  if (find == kCeInvalidHandle) return cards;
  do {
    CNarrowString name;
    // Only root entries that carry both the directory and the temporary attribute are reported,
    // and each is reported by its bare name.
    if ((data.dwFileAttributes & (kDirectory | kTemporary)) == (kDirectory | kTemporary) &&
        DeviceSafeName(data.cFileName, &name)) {
      cards.push_back(name);
    }
  } while (f()->CeFindNextFile(find, &data) != 0);
  f()->CeFindClose(find);
  return cards;
}

bool CDeviceLink::MoveByExtension(const CNarrowString& from, const CNarrowString& extension,
                                  const CNarrowString& to) {
  // The result of `MakeFolders` is ignored here. A missing destination shows up instead as a
  // failed move.
  MakeFolders(to);
  CNarrowString pattern = from;
  pattern += "\\*.";
  pattern += extension;
  for (const CNarrowString& file : ListFiles(pattern)) {
    CNarrowString target = to;
    target += '\\';
    // Keeps only the file name after the last backslash. The first failed move stops the loop, so
    // the remaining files stay where they are.
    target += file.Tail(file.FindLast('\\') + 1);
    if (!MoveFile(file, target)) return false;
  }
  return true;
}

// Returns the first card, in listing order, that has a `Nuvexa` folder and a `Kelbrin.rdb` file,
// not a folder. Returns empty when no card has both.
CNarrowString CDeviceLink::FindProductCard() {
  for (const CNarrowString& card : ListStorageCards()) {
    if (IsDirectory(card + CNarrowString("\\Nuvexa")) &&
        FileExists(card + CNarrowString("\\Kelbrin\\Kelbrin.rdb"))) {
      return card;
    }
  }
  return CNarrowString();
}

}  // namespace pelquin
