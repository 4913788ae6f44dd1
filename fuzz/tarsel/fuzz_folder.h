// A private folder for fuzz targets that work on files, made once per
// process and emptied after every input.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/host_file.h"

namespace tarsel_fuzz {

// Removed again when the process ends normally.
class OwnedFolder {
 public:
  OwnedFolder() {
    path_ = platform::MakeUniqueTempDirectory("tarsel-fuzz-").value_or("");
    if (path_.empty()) std::abort();
  }
  ~OwnedFolder() { (void)platform::RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& FuzzFolder() {
  static const OwnedFolder folder;
  return folder.path();
}

// Removes everything in the folder; returns how many entries there were.
inline size_t EmptyFolder(const std::string& folder) {
  const std::vector<platform::HostEntry> entries = platform::ListDirectory(folder).value_or({});
  for (const platform::HostEntry& e : entries) (void)platform::RemoveTree(folder + "/" + e.name);
  return entries.size();
}

}  // namespace tarsel_fuzz
