// Adding a list of POIs (names and coordinates) to one type in one writing
// session, with progress and cancelling.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/status.h"
#include "poi/handle/poi_handle.h"

namespace poi {

// Told after each POI, also after one that failed, with its index (from 0)
// and the count; returning true cancels.
using ImportProgress = std::function<bool(size_t index, size_t count)>;

// Adds POI i with names[i] (UTF-16, zero-terminated; null counts as empty),
// latitudes[i], longitudes[i] and empty comment, street, city and date to
// the first layer of `type`, for i from 0 while no add fails and no progress
// call cancels. What was added stays and is written. Ok iff all `count` POIs
// were added (count 0 adds nothing and is ok); else kCancelled, or
// kInvalidArgument for a POI the type refused, or the file's failure.
platform::Status AddPoisFromList(CPOIFile& file, uint32_t type, size_t count,
                                 const char16_t* const* names, const double* latitudes,
                                 const double* longitudes, const ImportProgress& progress);

}  // namespace poi
