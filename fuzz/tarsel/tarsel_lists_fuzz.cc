// The CSV and GPX readers of the tarsel command; what they read must write
// back and read again alike, and CSV read in chunks (cut where the first
// byte says) must give what the whole text gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "poi_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<tarsel_tool::ListedPoi> csv, gpx;
  const bool whole = tarsel_tool::ParseCsv(text, &csv, &error);
  {
    std::vector<tarsel_tool::ListedPoi> streamed;
    std::string stream_error;
    tarsel_tool::CsvPoiStream stream([&](tarsel_tool::ListedPoi& p) {
      streamed.push_back(p);
      return true;
    });
    const size_t chunk = size ? data[0] % 7 + 1 : 1;
    bool ok = true;
    for (size_t at = 0; ok && at < size; at += chunk)
      ok = stream.Add(text.substr(at, chunk), &stream_error);
    ok = ok && stream.Finish(&stream_error);
    if (ok != whole || (!ok && stream_error != error) || streamed.size() != csv.size())
      std::abort();
    for (size_t i = 0; i < csv.size(); ++i) {
      if (streamed[i].name != csv[i].name || streamed[i].latitude != csv[i].latitude ||
          streamed[i].longitude != csv[i].longitude || streamed[i].date != csv[i].date) {
        std::abort();
      }
    }
  }
  if (whole) {
    std::vector<tarsel_tool::ListedPoi> again;
    if (!tarsel_tool::ParseCsv(tarsel_tool::WriteCsv(csv), &again, &error) ||
        again.size() != csv.size()) {
      std::abort();
    }
    for (size_t i = 0; i < csv.size(); ++i) {
      if (again[i].name != csv[i].name || again[i].comment != csv[i].comment) std::abort();
    }
  }
  if (tarsel_tool::ParseGpx(text, &gpx, &error)) {
    std::vector<tarsel_tool::ListedPoi> again;
    if (!tarsel_tool::ParseGpx(tarsel_tool::WriteGpx(gpx), &again, &error) ||
        again.size() != gpx.size()) {
      std::abort();
    }
    tarsel_tool::WriteGeoJson(gpx);
  }
  return 0;
}
