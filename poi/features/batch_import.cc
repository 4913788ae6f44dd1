/*
 * Adds a list of named POIs to one type of a file in a single change. All coordinates are
 * converted from degrees first. Inside the write each entry is then added in order, progress is
 * asked after each one, and the first cancel or refusal stops the loop with a status naming that
 * entry.
 */
#include "poi/features/batch_import.h"

#include <vector>

#include "poi/tables/coordinates.h"
#include "poi/types/type_store.h"

namespace poi {

platform::Status AddPoisFromList(CPOIFile& file, uint32_t type, size_t count,
                                 const char16_t* const* names, const double* latitudes,
                                 const double* longitudes, const ImportProgress& progress) {
  // An empty list succeeds before the arrays are checked, so null arrays are accepted with count
  // 0.
  if (count == 0) return platform::Status();
  if (!names || !latitudes || !longitudes) {
    return platform::Status(platform::StatusCode::kInvalidArgument,
                            "no list of names or coordinates");
  }
  struct Place {
    int32_t x = 0, y = 0;
    bool valid = false;
  };
  std::vector<Place> places(count);
  for (size_t i = 0; i < count; ++i) {
    // A coordinate that DegreesToUnits rejects only marks the place invalid here; it is refused at
    // its turn below.
    places[i].valid =
        DegreesToUnits(longitudes[i], &places[i].x) && DegreesToUnits(latitudes[i], &places[i].y);
  }
  platform::Status stopped;
  const platform::Result<bool> written = file.Change([&](CPoiDatabase& db) {
    PoiTexts texts;
    for (size_t i = 0; i < count; ++i) {
      texts.name = fw::CWideString(names[i]);
      const bool added =
          places[i].valid && db.AddPoi(type, places[i].x, places[i].y, PoiValuesOf(texts));
      // Progress is asked before the refusal check, so a cancel on a refused entry reports the
      // cancel. Example: with count 3 and a callback stopping at index 1, entries 0 and 1 are
      // added and the status reads "cancelled after POI 2".
      if (progress && progress(i, count)) {
        stopped = platform::Status(platform::StatusCode::kCancelled,
                                   "cancelled after POI " + std::to_string(i + 1));
        return false;
      }
      if (!added) {
        stopped = platform::Status(platform::StatusCode::kInvalidArgument,
                                   "POI " + std::to_string(i + 1) + " was refused by the type");
        return false;
      }
    }
    return true;
  });
  if (!written.ok()) return written.status();
  return stopped;
}

}  // namespace poi
