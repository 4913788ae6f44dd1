// The device's registry, kept as REGEDIT4 text in registry.reg:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Orvanta\Navigation]
//   "SDMountingFolder"="Storage Card"
//   "VersionOrvN"=dword:0000001c
//   @="the key's default value"
//   "Raw"=hex:01,02,03
//   "Typed"=hex(7):41,00,00,00,00,00
//
// Strings escape "\" and the double quote with a backslash. Key paths and
// value names compare without regard to case and keep the case they were
// created with. Each key is held once, under its parent by its own name. A
// key is written when it was named itself (created, or read from a line of
// its own; it is written with the path it was named by), holds values or has
// no subkeys; a parent that is none of these is implied by its subkeys, so a
// file of one deep key stays one line. Keys
// are written parents first, subkeys in the order of their folded names,
// values in the order they were first set. Keys lie at most kMaxKeyDepth
// levels below their root. The file is UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_files.h"

namespace platform {

enum class RegistryRoot { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };

// As deep as the system's own registry goes.
inline constexpr int kMaxKeyDepth = 512;

inline constexpr uint32_t kRegString = 1;
inline constexpr uint32_t kRegExpandString = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiString = 7;

// A value as the system stores it: a type and raw bytes (strings are UTF-16LE
// with their terminator).
struct RegistryValue {
  uint32_t type = kRegBinary;
  std::vector<uint8_t> data;

  static RegistryValue String(std::u16string_view text);
  static RegistryValue Dword(uint32_t value);
  // True iff the value is a string (its text without the terminator) or a
  // 4-byte number.
  bool AsString(std::u16string* text) const;
  bool AsDword(uint32_t* value) const;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The registry's content in memory: parsing, editing, writing the text.
class RegistryData {
 public:
  // Fails (kCorrupt, "line N: why") for text that is not REGEDIT4. Never
  // crashes on any input.
  Status Parse(std::string_view text);
  std::string Text() const;

  // Key paths start with the root's name ("HKEY_LOCAL_MACHINE\Software").
  bool KeyExists(std::u16string_view key) const;
  // Creates the key and its missing parents; false for a path without a
  // known root or deeper than kMaxKeyDepth.
  bool CreateKey(std::u16string_view key);
  // Removes the key with everything below it; false when missing.
  bool DeleteKey(std::u16string_view key);
  // Null when the key or the value is missing. "" is the default value.
  const RegistryValue* GetValue(std::u16string_view key, std::u16string_view name) const;
  // False when the key is missing.
  bool SetValue(std::u16string_view key, std::u16string_view name, RegistryValue value);
  bool DeleteValue(std::u16string_view key, std::u16string_view name);
  // The names of the direct subkeys, and of the values, of a key.
  std::vector<std::u16string> SubKeys(std::u16string_view key) const;
  std::vector<std::u16string> ValueNames(std::u16string_view key) const;

 private:
  struct Key {
    std::u16string name;   // this level's name, as created
    std::u16string named;  // the whole path it was first created or read as, or empty
    std::vector<std::pair<std::u16string, RegistryValue>> values;
    std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name
  };
  Key* Find(std::u16string_view key);
  const Key* Find(std::u16string_view key) const;
  // The key `short_by` levels above the one named.
  const Key* Walk(std::u16string_view key, size_t short_by) const;
  static void Put(Key* key, std::u16string_view name, RegistryValue value);
  static void Write(const Key& key, std::u16string* path, std::string* out);

  Key top_;  // its subkeys are the roots
};

// The full key path of a root and a subkey; the subkey's leading, trailing and
// doubled backslashes are dropped.
std::u16string RegistryPath(RegistryRoot root, std::u16string_view subkey);

// The registry of one device folder. Every operation reads registry.reg again
// when another process changed it; every change rewrites the file atomically
// under a lock that other processes of the device honour. A registry.reg that
// does not read fails every operation (kCorrupt, "registry.reg: line N: why")
// and is never
// overwritten. Thread-safe.
class Registry {
 public:
  explicit Registry(std::string device_folder);
  // The seam through which registry.reg is read and written (borrowed; the
  // host's by default).
  void SetFiles(DeviceFiles* files);

  // Opens the key, creating it and its parents when missing;
  // kInvalidArgument for a path without a known root or too deep.
  Status CreateKey(RegistryRoot root, std::u16string_view subkey);
  // False also when registry.reg does not read.
  bool KeyExists(RegistryRoot root, std::u16string_view subkey);
  // kNotFound when the key (the value) is missing.
  Status DeleteKey(RegistryRoot root, std::u16string_view subkey);
  Status SetValue(RegistryRoot root, std::u16string_view subkey, std::u16string_view name,
                  const RegistryValue& value);
  Result<RegistryValue> GetValue(RegistryRoot root, std::u16string_view subkey,
                                 std::u16string_view name);
  Status DeleteValue(RegistryRoot root, std::u16string_view subkey, std::u16string_view name);
  // The whole text, as cedev reg shows it.
  Result<std::string> Snapshot();

 private:
  // `change` returns the Status of its edit; the file is written only when ok.
  template <typename Change>
  Status Modify(Change change);
  Status LoadLocked();

  const std::string path_;
  const std::string lock_path_;
  DeviceFiles* files_;
  std::mutex mutex_;
  RegistryData data_;
  bool loaded_ = false;
  int64_t mtime_ns_ = -1;
  int64_t size_ = -1;
  uint64_t inode_ = 0;
};

}  // namespace platform
