/*
 * Holds the registry as a tree of keys parsed from REGEDIT4 text and writes it back; Registry
 * wraps that tree in a file-backed store guarded by a lock. RegistryData::Parse builds keys
 * through CreateKey and values through ParseValue and Put. Text walks the tree with Write,
 * choosing a quoted string, dword or hex form for each value. Registry keeps one RegistryData in
 * memory, which LoadLocked reparses when the file's mtime, size or inode differ. Every change goes
 * through Modify, which takes the thread mutex and an flock, reloads, edits, and replaces the
 * file.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/byte_order.h"
#include "platform/host_file.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Ordered as RegistryRoot, which indexes this array in RegistryPath; these spellings are the root
// names written to the file.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Splits at backslashes, dropping empty components.
std::vector<std::u16string_view> Components(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    const size_t end = std::min(path.find(u'\\', i), path.size());
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Escapes only the two characters that ParseQuoted accepts after a backslash.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string out;
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // Two lowercase digits per byte, comma-separated, all on one line: bytes 1, 2, 255 give
    // 01,02,ff. Four chars hold ",xx" plus the terminator.
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
    out += byte;
  }
  return out;
}

// A string value writes as text only when the text gives the same bytes back.
bool PrintableString(const RegistryValue& v, std::string* text) {
  std::u16string units;
  // Only kRegString is written as text, because a quoted string reads back as kRegString. NUL, CR
  // and LF cannot pass through the line-based parser, and text whose UTF-8 form does not convert
  // back to the same units goes out as hex.
  if (v.type != kRegString || !v.AsString(&units)) return false;
  for (char16_t c : units) {
    if (c == 0 || c == u'\n' || c == u'\r') return false;
  }
  *text = Utf16ToUtf8(units);
  return Utf8ToUtf16(*text) == units;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex32(std::string_view text, uint32_t* value) {
  // At most 8 digits, so the shifts never overflow 32 bits: "0000001c" gives 28.
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// A quoted string starting at text[*at] == '"'; moves *at past the quote.
bool ParseQuoted(std::string_view text, size_t* at, std::string* out) {
  out->clear();
  for (size_t i = *at + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      *at = i + 1;
      return true;
    }
    if (text[i] == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return false;
      ++i;
    }
    out->push_back(text[i]);
  }
  return false;
}

// Accepts pairs of hex digits separated by commas, with optional blanks. An empty text gives no
// bytes and a trailing comma is allowed, but a lone digit, or "0102" without a comma, fails.
bool ParseBytes(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    const int hi = HexDigit(text[i]);
    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
    i += 2;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size()) {
      if (text[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The caller has already checked that the line starts with '"' or '@'. The prefixes "dword:" and
// "hex" are matched case-sensitively.
bool ParseValue(std::string_view line, std::u16string* name, RegistryValue* value,
                std::string* why) {
  size_t at = 0;
  std::string text;
  // '@' is the default value, stored under the empty name.
  if (line[0] == '@') {
    at = 1;
    name->clear();
  } else if (!ParseQuoted(line, &at, &text)) {
    return *why = "bad value name", false;
  } else {
    *name = Utf8ToUtf16(text);
  }
  const std::string_view rest = Trim(line.substr(at));
  if (rest.empty() || rest[0] != '=') return *why = "expected =", false;
  const std::string_view data = Trim(rest.substr(1));
  if (!data.empty() && data[0] == '"') {
    size_t end = 0;
    // Nothing but blanks may follow the closing quote.
    if (!ParseQuoted(data, &end, &text) || !Trim(data.substr(end)).empty()) {
      return *why = "bad string", false;
    }
    *value = RegistryValue::String(Utf8ToUtf16(text));
    return true;
  }
  if (data.substr(0, 6) == "dword:") {
    uint32_t v = 0;
    if (!ParseHex32(data.substr(6), &v)) return *why = "bad dword", false;
    *value = RegistryValue::Dword(v);
    return true;
  }
  if (data.substr(0, 4) == "hex:" || data.substr(0, 4) == "hex(") {
    value->type = kRegBinary;
    size_t colon = 3;
    // Index 3 exists because the four-character prefix matched. "hex(7):41,00" gives close 6, type
    // 7 and bytes read from index 8.
    if (data[3] == '(') {
      const size_t close = data.find(')');
      if (close == std::string_view::npos || close + 1 >= data.size() || data[close + 1] != ':' ||
          !ParseHex32(data.substr(4, close - 4), &value->type)) {
        return *why = "bad value type", false;
      }
      colon = close + 1;
    }
    if (!ParseBytes(data.substr(colon + 1), &value->data)) return *why = "bad hex bytes", false;
    return true;
  }
  return *why = "unknown value data", false;
}

}  // namespace

// UTF-16LE, low byte first, then a two-byte zero terminator: u"A" gives 41 00 00 00.
RegistryValue RegistryValue::String(std::u16string_view text) {
  RegistryValue v;
  v.type = kRegString;
  for (char16_t c : text) {
    v.data.push_back(static_cast<uint8_t>(c & 0xFF));
    v.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

RegistryValue RegistryValue::Dword(uint32_t value) {
  RegistryValue v;
  v.type = kRegDword;
  // Little-endian: 28 gives 1c 00 00 00.
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return v;
}

bool RegistryValue::AsString(std::u16string* text) const {
  // Expand strings also read as text; an odd byte count fails.
  if ((type != kRegString && type != kRegExpandString) || data.size() % 2 != 0) return false;
  text->clear();
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    // Only a zero unit in the last position is dropped as the terminator; zeros earlier in the
    // data stay in the text.
    if (c == 0 && i + 2 == data.size()) break;
    text->push_back(c);
  }
  return true;
}

bool RegistryValue::AsDword(uint32_t* value) const {
  if (type != kRegDword || data.size() != 4) return false;
  *value = LoadU32(data.data());
  return true;
}

std::u16string RegistryPath(RegistryRoot root, std::u16string_view subkey) {
  // RegistryPath(kLocalMachine, "\Software\\X\") gives HKEY_LOCAL_MACHINE\Software\X.
  std::u16string path = Utf8ToUtf16(kRootNames[static_cast<int>(root)]);
  for (std::u16string_view part : Components(subkey)) {
    path += u'\\';
    path += part;
  }
  return path;
}

namespace {

// The levels of a key path below its root, the root first; false for an
// unknown root or a path too deep.
bool Levels(std::u16string_view key, std::vector<std::u16string_view>* levels) {
  *levels = Components(key);
  // The longest accepted path is a root plus kMaxKeyDepth levels.
  if (levels->empty() || levels->size() > static_cast<size_t>(kMaxKeyDepth) + 1) return false;
  for (const char* root : kRootNames) {
    if (EqualsIgnoreCase((*levels)[0], Utf8ToUtf16(root))) {
      (*levels)[0] = {};  // the canonical name is the root's own
      return true;
    }
  }
  return false;
}

// Returns the canonical spelling of the path's root, or empty when the first component names none.
std::u16string RootName(std::u16string_view key) {
  const std::vector<std::u16string_view> parts = Components(key);
  for (const char* root : kRootNames) {
    if (!parts.empty() && EqualsIgnoreCase(parts[0], Utf8ToUtf16(root))) return Utf8ToUtf16(root);
  }
  return {};
}

// The path with the root's canonical name and single backslashes.
std::u16string RegistryPathOf(std::u16string_view key) {
  const std::vector<std::u16string_view> parts = Components(key);
  std::u16string path = RootName(key);
  for (size_t i = 1; i < parts.size(); ++i) {
    path += u'\\';
    path += parts[i];
  }
  return path;
}

}  // namespace

RegistryData::Key* RegistryData::Find(std::u16string_view key) {
  // Reuses the const Walk; the const_cast removes only the const this line added, since this
  // overload runs on a non-const object.
  return const_cast<Key*>(static_cast<const RegistryData*>(this)->Walk(key, 0));
}

const RegistryData::Key* RegistryData::Find(std::u16string_view key) const { return Walk(key, 0); }

const RegistryData::Key* RegistryData::Walk(std::u16string_view key, size_t short_by) const {
  std::vector<std::u16string_view> levels;
  // short_by 0 finds the key itself and 1 finds its parent. Level 0 is looked up by the root's
  // canonical name, because Levels blanked it; each lower level is looked up by its folded name.
  if (!Levels(key, &levels) || levels.size() < short_by) return nullptr;
  const Key* at = &top_;
  for (size_t i = 0; i + short_by < levels.size(); ++i) {
    const auto it =
        at->subkeys.find(FoldedCopy(i == 0 ? RootName(key) : std::u16string(levels[i])));
    if (it == at->subkeys.end()) return nullptr;
    at = it->second.get();
  }
  return at;
}

void RegistryData::Put(Key* key, std::u16string_view name, RegistryValue value) {
  // A name that matches without regard to case gets the new value in place. The stored spelling
  // and the position stay, so values keep the order in which they were first set.
  for (auto& [n, v] : key->values) {
    if (EqualsIgnoreCase(n, name)) {
      v = std::move(value);
      return;
    }
  }
  key->values.emplace_back(std::u16string(name), std::move(value));
}

bool RegistryData::KeyExists(std::u16string_view key) const { return Find(key) != nullptr; }

bool RegistryData::CreateKey(std::u16string_view key) {
  std::vector<std::u16string_view> levels;
  if (!Levels(key, &levels)) return false;
  Key* at = &top_;
  for (size_t i = 0; i < levels.size(); ++i) {
    // Existing levels keep the name they were created with; only new levels take this path's
    // spelling.
    const std::u16string name = i == 0 ? RootName(key) : std::u16string(levels[i]);
    std::unique_ptr<Key>& next = at->subkeys[FoldedCopy(name)];
    if (!next) {
      next = std::make_unique<Key>();
      next->name = name;
    }
    at = next.get();
  }
  // Only the first naming sticks. A named key is written on a line of its own even when it has
  // subkeys; intermediate levels created here stay unnamed and are implied.
  if (at->named.empty()) at->named = RegistryPathOf(key);
  return true;
}

bool RegistryData::DeleteKey(std::u16string_view key) {
  std::vector<std::u16string_view> levels;
  // A bare root (one level) is refused. Walk with short_by 1 finds the parent, and erasing the
  // folded last level drops the whole subtree that its unique_ptr owns.
  if (!Levels(key, &levels) || levels.size() < 2) return false;  // roots stay
  Key* parent = const_cast<Key*>(Walk(key, 1));
  // The parent remains, and keeps a line of its own once it is empty.
  return parent != nullptr && parent->subkeys.erase(FoldedCopy(levels.back())) == 1;
}

const RegistryValue* RegistryData::GetValue(std::u16string_view key,
                                            std::u16string_view name) const {
  const Key* k = Find(key);
  if (k == nullptr) return nullptr;
  for (const auto& [n, v] : k->values) {
    if (EqualsIgnoreCase(n, name)) return &v;
  }
  return nullptr;
}

bool RegistryData::SetValue(std::u16string_view key, std::u16string_view name,
                            RegistryValue value) {
  Key* k = Find(key);
  if (k == nullptr) return false;
  Put(k, name, std::move(value));
  return true;
}

bool RegistryData::DeleteValue(std::u16string_view key, std::u16string_view name) {
  Key* k = Find(key);
  if (k == nullptr) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (EqualsIgnoreCase(it->first, name)) {
      k->values.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> RegistryData::SubKeys(std::u16string_view key) const {
  std::vector<std::u16string> out;
  if (const Key* k = Find(key)) {
    // In map order, that is by folded name, each name spelled as it was created.
    for (const auto& entry : k->subkeys) out.push_back(entry.second->name);
  }
  return out;
}

std::vector<std::u16string> RegistryData::ValueNames(std::u16string_view key) const {
  std::vector<std::u16string> out;
  if (const Key* k = Find(key)) {
    for (const auto& entry : k->values) out.push_back(entry.first);
  }
  return out;
}

Status RegistryData::Parse(std::string_view text) {
  top_.subkeys.clear();
  // Skips a UTF-8 byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool header = false;
  Key* current = nullptr;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    // One logical line: a line ending in a backslash goes on in the next.
    std::string line;
    // first holds the physical line where the logical line starts, for error messages.
    const int first = number + 1;
    for (;;) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++number;
      std::string_view part = Trim(text.substr(start, end - start));
      start = end + 1;
      // Only hex data breaks lines: a string or a key line ends otherwise.
      const bool more = !part.empty() && part.back() == '\\';
      if (more) part.remove_suffix(1);
      line += part;
      // A backslash at the end of the last line ends the logical line instead of reading past the
      // text.
      if (!more || start >= text.size()) break;
    }
    auto fail = [&](const std::string& why) {
      // Empties the tree, so a failed parse leaves no partial keys.
      top_.subkeys.clear();
      return Status(StatusCode::kCorrupt, "line " + std::to_string(first) + ": " + why);
    };
    // Blank lines and lines starting with ';' are skipped, before the header too.
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      // After trimming, the first remaining line must be exactly REGEDIT4.
      if (line != "REGEDIT4") return fail("not a REGEDIT4 file");
      header = true;
      continue;
    }
    if (line[0] == '[') {
      // "[-" lines are rejected, and the size check makes "[]" fail.
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') return fail("bad key line");
      const std::u16string path = Utf8ToUtf16(line.substr(1, line.size() - 2));
      // Key lines go through CreateKey, so a key read from its own line is named and is written
      // back with that spelling.
      if (!CreateKey(path))
        return fail(RootName(path).empty() ? "unknown root key" : "key too deep");
      current = Find(path);
      continue;
    }
    if (line[0] != '"' && line[0] != '@') return fail("expected a key or a value");
    // A value before the first key line has no key to go into.
    if (current == nullptr) return fail("value outside a key");
    std::u16string name;
    RegistryValue value;
    std::string why;
    if (!ParseValue(line, &name, &value, &why)) return fail(why);
    // A repeated value name replaces the earlier value but keeps its place.
    Put(current, name, std::move(value));
  }
  return Status();
}

std::string RegistryData::Text() const {
  // Rebuilt from the tree, so comments, a BOM, blank lines and continued hex lines from the read
  // file are not kept.
  std::string out = "REGEDIT4\n";
  std::u16string path;
  for (const auto& entry : top_.subkeys) Write(*entry.second, &path, &out);
  return out;
}

// Depth is bounded by kMaxKeyDepth, so the recursion is too.
void RegistryData::Write(const Key& key, std::u16string* path, std::string* out) {
  const size_t length = path->size();
  if (!path->empty()) *path += u'\\';
  *path += key.name;
  // After creating only HKEY_LOCAL_MACHINE\A\B, the root and A fail this test and are skipped, and
  // only [HKEY_LOCAL_MACHINE\A\B] is written.
  if (!key.named.empty() || !key.values.empty() || key.subkeys.empty()) {
    *out += "\n[" + Utf16ToUtf8(key.named.empty() ? *path : key.named) + "]\n";
    for (const auto& [name, value] : key.values) {
      *out += name.empty() ? "@" : "\"" + Escape(Utf16ToUtf8(name)) + "\"";
      *out += '=';
      std::string text;
      uint32_t dword = 0;
      char buffer[32];
      // Forms are tried in order: readable string, 4-byte dword, binary. Anything else, such as a
      // kRegDword of another size or an unreadable kRegString, becomes hex(type) with the type in
      // lowercase hex, e.g. hex(1): for a string that holds a newline.
      if (PrintableString(value, &text)) {
        *out += "\"" + Escape(text) + "\"";
      } else if (value.AsDword(&dword)) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x", dword);
        *out += buffer;
      } else if (value.type == kRegBinary) {
        *out += "hex:" + HexBytes(value.data);
      } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        *out += buffer + HexBytes(value.data);
      }
      *out += '\n';
    }
  }
  for (const auto& entry : key.subkeys) Write(*entry.second, path, out);
  // Restores the parent's path for the next sibling.
  path->resize(length);
}

// Both registry.reg and the lock under run/ lie in the device folder; host file access is used
// until SetFiles.
Registry::Registry(std::string device_folder)
    : path_(device_folder + "/registry.reg"),
      lock_path_(device_folder + "/run/registry.lock"),
      files_(&HostDeviceFiles()) {}

void Registry::SetFiles(DeviceFiles* files) {
  std::lock_guard<std::mutex> hold(mutex_);
  files_ = files;
  // Makes the next operation read the file through the new seam.
  loaded_ = false;
}

Status Registry::LoadLocked() {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    // A missing file is an empty registry, not an error; any other stat failure is returned.
    if (errno != ENOENT) return Status::FromErrno(errno, path_, path_);
    data_ = RegistryData();
    loaded_ = true;
    // A file created later has a real mtime, which cannot match -1, so it gets read.
    mtime_ns_ = size_ = -1;
    return Status();
  }
  const int64_t mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  // Same mtime in nanoseconds, same size and same inode: the parsed tree is reused.
  if (loaded_ && mtime == mtime_ns_ && st.st_size == size_ && st.st_ino == inode_) return Status();
  const Result<std::string> text = files_->Read(path_);
  if (!text.ok()) return text.status();
  if (const Status parsed = data_.Parse(*text); !parsed.ok()) {
    // With loaded_ false, each later call reads and fails again until the file reads; Parse has
    // already emptied the tree.
    loaded_ = false;
    return Status(parsed.code(), path_ + ": " + parsed.message(), path_);
  }
  loaded_ = true;
  mtime_ns_ = mtime;
  size_ = st.st_size;
  inode_ = st.st_ino;
  return Status();
}

template <typename Change>
Status Registry::Modify(Change change) {
  std::lock_guard<std::mutex> hold(mutex_);
  // run/ may not exist yet, and the lock file is created there.
  MakeDirectories(lock_path_.substr(0, lock_path_.find_last_of('/')));
  const int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Status::FromErrno(errno, lock_path_, lock_path_);
  // Retries only when a signal interrupts the wait.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Reloading while the lock is held picks up what other processes wrote before, so the edit
  // applies to the latest file. A load failure skips both the edit and the write, which is why an
  // unreadable file is never overwritten.
  Status status = LoadLocked();
  if (status.ok()) status = change(data_);
  if (status.ok()) {
    status = files_->Replace(path_, data_.Text());
    loaded_ = false;  // read back what is on disk next time
  }
  ::close(fd);
  return status;
}

namespace {

Status NoKey(std::u16string_view key) {
  return Status(StatusCode::kNotFound, "no key " + Utf16ToUtf8(key));
}

}  // namespace

Status Registry::CreateKey(RegistryRoot root, std::u16string_view subkey) {
  const std::u16string path = RegistryPath(root, subkey);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Without the file lock, an existing key needs no rewrite. The mutex is released before
    // Modify, which locks it again. A load failure falls through to Modify, which returns it.
    if (LoadLocked().ok() && data_.KeyExists(path)) return Status();
  }
  return Modify([&](RegistryData& d) {
    if (d.CreateKey(path)) return Status();
    return Status(StatusCode::kInvalidArgument,
                  "cannot create the key " + Utf16ToUtf8(path) + " (no known root, or too deep)");
  });
}

bool Registry::KeyExists(RegistryRoot root, std::u16string_view subkey) {
  std::lock_guard<std::mutex> hold(mutex_);
  return LoadLocked().ok() && data_.KeyExists(RegistryPath(root, subkey));
}

Status Registry::DeleteKey(RegistryRoot root, std::u16string_view subkey) {
  const std::u16string path = RegistryPath(root, subkey);
  // A bare root path gives kNotFound, because RegistryData::DeleteKey refuses roots.
  return Modify([&](RegistryData& d) { return d.DeleteKey(path) ? Status() : NoKey(path); });
}

Status Registry::SetValue(RegistryRoot root, std::u16string_view subkey, std::u16string_view name,
                          const RegistryValue& value) {
  const std::u16string path = RegistryPath(root, subkey);
  // The key must already exist; this does not create it. value is copied into the tree.
  return Modify(
      [&](RegistryData& d) { return d.SetValue(path, name, value) ? Status() : NoKey(path); });
}

Result<RegistryValue> Registry::GetValue(RegistryRoot root, std::u16string_view subkey,
                                         std::u16string_view name) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (Status loaded = LoadLocked(); !loaded.ok()) return loaded;
  const std::u16string path = RegistryPath(root, subkey);
  const RegistryValue* found = data_.GetValue(path, name);
  if (found == nullptr) {
    return Status(StatusCode::kNotFound,
                  "no value \"" + Utf16ToUtf8(name) + "\" in " + Utf16ToUtf8(path));
  }
  // Returns a copy, which stays valid after the mutex is released.
  return *found;
}

Status Registry::DeleteValue(RegistryRoot root, std::u16string_view subkey,
                             std::u16string_view name) {
  const std::u16string path = RegistryPath(root, subkey);
  return Modify([&](RegistryData& d) {
    if (d.DeleteValue(path, name)) return Status();
    return Status(StatusCode::kNotFound,
                  "no value \"" + Utf16ToUtf8(name) + "\" in " + Utf16ToUtf8(path));
  });
}

Result<std::string> Registry::Snapshot() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (Status loaded = LoadLocked(); !loaded.ok()) return loaded;
  // Regenerated from the tree, so this is the written form rather than the file's own bytes.
  return data_.Text();
}

}  // namespace platform
