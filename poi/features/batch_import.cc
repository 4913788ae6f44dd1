#include "poi/features/batch_import.h"

#include <vector>

#include "poi/tables/coordinates.h"
#include "poi/types/type_store.h"

namespace poi {

bool AddPoisFromList(CPOIFile& file, uint32_t type, size_t count, const char16_t* const* names,
                     const double* latitudes, const double* longitudes, const ImportProgress& progress) {
  if (count == 0) return true;
  if (!names || !latitudes || !longitudes) return false;
  struct Place {
    int32_t x = 0, y = 0;
    bool valid = false;
  };
  std::vector<Place> places(count);
  for (size_t i = 0; i < count; ++i) {
    places[i].valid = DegreesToUnits(longitudes[i], &places[i].x) && DegreesToUnits(latitudes[i], &places[i].y);
  }
  return file.Change([&](CPoiDatabase& db) {
    PoiTexts texts;
    for (size_t i = 0; i < count; ++i) {
      texts.name = fw::CWideString(names[i]);
      const bool added = places[i].valid && db.AddPoi(type, places[i].x, places[i].y, PoiValuesOf(texts));
      if (progress && progress(i, count)) return false;
      if (!added) return false;
    }
    return true;
  });
}

}  // namespace poi
