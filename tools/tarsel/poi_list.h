// Lists of POIs in the text formats the tarsel command reads and writes.
//
// CSV (RFC 4180: commas, double quotes around fields that hold commas,
// quotes or line breaks, "" for a quote). A first row whose second field is
// not a number is a header: when it names its columns (name; lat or
// latitude; lon, lng or longitude; comment or desc; street; city; date; in
// any order and case, other columns ignored) they are read by those names,
// else in the order name, latitude, longitude, comment, street, city, date.
// Without a header that order holds too. GPX 1.0/1.1: the waypoints (wpt,
// with lat and lon; name; desc, else cmt, as the comment, both when they
// differ; street, city and date from the extensions this writer adds, the
// date from time when there is none). GeoJSON: a FeatureCollection of
// Points. Texts are UTF-8. Coordinates are degrees in the files and units of
// 1e-7 degree in memory, as POI files keep them; decimals convert exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel_tool {

struct ListedPoi {
  std::string name;
  int32_t latitude = 0, longitude = 0;  // units of 1e-7 degree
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
// Degrees as written ("48.8566", "-0.5", "1e1") in units of 1e-7 degree,
// truncated toward zero; a decimal of any length converts exactly. False
// when `text` is not a number or lies beyond `limit` degrees either way.
bool ParseDegrees(std::string_view text, int32_t limit, int32_t* units);
// Units of 1e-7 degree as degrees with seven decimals, exactly.
std::string FormatDegrees(int32_t units);

}  // namespace tarsel_tool
