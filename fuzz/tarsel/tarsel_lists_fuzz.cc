// The CSV and GPX readers of the tarsel command; what they read must write
// back and read again alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "poi_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<tarsel_tool::ListedPoi> csv, gpx;
  if (tarsel_tool::ParseCsv(text, &csv, &error)) {
    std::vector<tarsel_tool::ListedPoi> again;
    if (!tarsel_tool::ParseCsv(tarsel_tool::WriteCsv(csv), &again, &error) || again.size() != csv.size()) {
      std::abort();
    }
    for (size_t i = 0; i < csv.size(); ++i) {
      if (again[i].name != csv[i].name || again[i].comment != csv[i].comment) std::abort();
    }
  }
  if (tarsel_tool::ParseGpx(text, &gpx, &error)) {
    std::vector<tarsel_tool::ListedPoi> again;
    if (!tarsel_tool::ParseGpx(tarsel_tool::WriteGpx(gpx), &again, &error) || again.size() != gpx.size()) {
      std::abort();
    }
    tarsel_tool::WriteGeoJson(gpx);
  }
  return 0;
}
