// Housekeeping conversions between POI files.
#pragma once

#include <string>

#include "platform/status.h"
#include "poi/types/poi_bitmap.h"
#include "poi/types/type_store.h"

namespace poi {

// Adds every POI of every type of the file at `source` to type 0 of the file
// at `destination` (equal coordinates nudged east), then deletes `source`.
// Fails when either cannot be opened or a POI is refused; the source then
// stays, and what was copied stays in the destination.
platform::Status ConvertSaves(const std::string& source, const std::string& destination);

// Moves the single-type user-POI file `source` into `folder`: a new file of
// the same name there holds its type rebuilt with name part 1 the folder's
// own name, part 2 and label the type's INT label, its icons, and
// `folder_icon` (null: its 16x16 icon) as the folder icon, and every POI.
// Gives the new file's path and deletes `source`; fails when the target
// exists, the source is not one type of entity USER, or the rebuild fails
// (the source then stays and no target is left behind).
platform::Result<std::string> ConvertUserPois(const std::string& source, const std::string& folder,
                                              const fw::CRef<CPoiBitmap>& folder_icon,
                                              const LayerDate& date);

}  // namespace poi
