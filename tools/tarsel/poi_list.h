// Lists of POIs in the text formats the tarsel command reads and writes.
//
// CSV (RFC 4180: commas, double quotes around fields that hold commas,
// quotes or line breaks, "" for a quote): name, latitude, longitude, then
// optionally comment, street, city, date; further columns are ignored. A
// first row whose latitude is not a number is a header. GPX 1.0/1.1: the
// waypoints (wpt, with lat and lon, name and desc). GeoJSON: a
// FeatureCollection of Points. Texts are UTF-8; coordinates are degrees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarsel_tool {

struct ListedPoi {
  std::string name;
  double latitude = 0, longitude = 0;
  std::string comment, street, city, date;
};

// False, with *error naming the line (CSV) or the waypoint (GPX), when the
// text is not well formed or a coordinate is not a number in range.
bool ParseCsv(std::string_view text, std::vector<ListedPoi>* pois, std::string* error);
bool ParseGpx(std::string_view text, std::vector<ListedPoi>* pois, std::string* error);

std::string WriteCsv(const std::vector<ListedPoi>& pois);
std::string WriteGpx(const std::vector<ListedPoi>& pois);
std::string WriteGeoJson(const std::vector<ListedPoi>& pois);

// A decimal number in full (C locale), else false.
bool ParseNumber(std::string_view text, double* value);

}  // namespace tarsel_tool
