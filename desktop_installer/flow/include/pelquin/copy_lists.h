// What the install flows copy: pairs of a local file and its device path,
// in the order they are copied, and the bytes they make together.
//
// Only files that exist locally (and are not folders) are listed. A local
// name that the device could not hold as it is (no code page 1252 form, a
// separator, a wildcard) is left out and reported on the error stream, so
// it never turns into another device path; it is also kept when the staging
// folder is emptied.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/string.h"
#include "pelquin/install_task.h"

namespace pelquin {

struct CCopyList {
  std::vector<fw::CNarrowString> sources;       // local paths
  std::vector<fw::CNarrowString> destinations;  // device paths
  int64_t total_bytes = 0;

  size_t size() const { return sources.size(); }
  // Adds `folder` + `name` (a local path) for `device_folder` + "\" + name,
  // when it is a file.
  void AddFile(const fw::CNarrowString& folder, const fw::CNarrowString& name,
               const fw::CNarrowString& device_folder);
  // Adds the files of `folder` whose names match `pattern`, in name order,
  // except those named exactly (case-sensitively) `except`.
  void AddMatching(const fw::CNarrowString& folder, const fw::CNarrowString& pattern,
                   const fw::CNarrowString& device_folder, std::string_view except = {});
};

// The Pocket PC list. `program_folder` ends with a backslash; `install` is
// the device's install folder, `card` the product card's name.
CCopyList PocketPcCopyList(const TaskSettings& settings, const fw::CNarrowString& program_folder,
                           const fw::CNarrowString& install, const fw::CNarrowString& card,
                           const std::vector<int32_t>& voices);

// The navigation-device list: the card's content from the data path's
// RESTORE\SD-CARD folder, points of interest from the staging folder, and
// the maps of the coverage `coverage` (the name iscom.dtp gives).
CCopyList NavigationDeviceCopyList(const TaskSettings& settings,
                                   const fw::CNarrowString& program_folder,
                                   const fw::CNarrowString& card,
                                   const fw::CNarrowString& coverage);

// Copies local file `from` over local file `to` through a temporary file
// made new beside it (storage/replacement_file.h: whatever sits at a name,
// a link included, is never written through) that replaces `to` in one step
// only once whole: a copy that fails leaves `to` as it was. True iff `to`
// now holds the copy.
bool ReplaceLocalFile(const fw::CNarrowString& from, const fw::CNarrowString& to);

// Deletes the files (not folders) of the staging folder SendTo, but for
// those whose names the device cannot hold (they were never copied).
void EmptyStagingFolder(const fw::CNarrowString& program_folder);

}  // namespace pelquin
