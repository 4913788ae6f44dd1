// Finding a name in a host folder without regard to case, as the device's
// file systems do, without reading the folder for every name.
//
// What a folder holds is remembered after one reading, keyed by the
// folder's inode and modification time, and kept up to date by the changes
// the device itself makes (Before/AfterChange around each). A folder read
// within kRacyNs of its last change is not remembered, since a change by
// another process in the same clock tick would not show in its time; a
// folder the device has just made starts out known and empty. What another
// process changes in a folder in the very clock tick of this device's own
// change to it can go unseen by the case-insensitive lookup (the exact name
// is always looked up first, on the host). Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace platform {

class FoldedNames {
 public:
  static constexpr int64_t kRacyNs = 20'000'000;

  enum class Lookup { kFound, kMissing, kNoFolder };
  // The entry of `dir` whose name equals `wanted` without regard to case
  // (the smallest such name when several do) goes to *found; kNoFolder when
  // `dir` is no folder.
  Lookup Find(const std::string& dir, std::u16string_view wanted, std::string* found);

  // What a folder looked like just before a change.
  struct Before {
    bool known = false;
    uint64_t inode = 0;
    int64_t mtime_ns = 0;
  };
  Before BeforeChange(const std::string& dir);
  // The device removed the entry `removed` from `dir` and added `added` (an
  // empty name: none).
  void AfterChange(const std::string& dir, const Before& before, const std::string& removed,
                   const std::string& added);
  // The device made the empty folder `dir`.
  void Made(const std::string& dir);

 private:
  struct Folder {
    uint64_t inode = 0;
    int64_t mtime_ns = 0;
    std::map<std::u16string, std::set<std::string>> names;  // folded name -> names
  };
  static void Add(Folder& folder, const std::string& name);

  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
};

}  // namespace platform
