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

#include <array>
#include <cstdint>
#include <functional>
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

// Receives the POIs of a list one at a time; false stops the reading.
using TakePoi = std::function<bool(ListedPoi& poi)>;

// A CSV list read as it arrives, in chunks of any size, so that a long list
// need not be held: each row is parsed, checked and handed to `take` once it
// is whole. The POIs and errors are those ParseCsv gives for the whole text.
class CsvPoiStream {
 public:
  explicit CsvPoiStream(TakePoi take) : take_(std::move(take)) {}
  // False, with *error, at the first row that is not well formed; also false
  // (without an error) once `take` has stopped.
  bool Add(std::string_view chunk, std::string* error);
  // The text has ended: parses what is left.
  bool Finish(std::string* error);
  bool stopped() const { return stopped_; }

 private:
  // Parses the rows of `text`, which ends where a row ends.
  bool Rows(std::string_view text, std::string* error);

  TakePoi take_;
  std::string pending_;   // the start of a row not yet whole
  size_t line_ = 1;       // line of the first row in pending_
  bool at_start_ = true;  // nothing parsed yet: a byte-order mark may lead
  bool started_ = false;  // past the byte-order mark and the header
  bool stopped_ = false;
  std::array<int, 7> places_{};
};

// Reads the CSV file at `path` through a CsvPoiStream. False, with *error,
// when the file cannot be read (the system's message) or a row is not well
// formed ("line N: ..."); true when `take` stopped the reading.
bool ReadCsvFile(const std::string& path, const TakePoi& take, std::string* error);

enum class ListFormat { kCsv, kGpx, kGeoJson };

// A list file written a POI at a time: the text before the first POI, the
// POI numbered `index` from 0 (appended to *out), the text after the last.
std::string ListHead(ListFormat format);
void AppendListPoi(ListFormat format, const ListedPoi& poi, size_t index, std::string* out);
std::string ListTail(ListFormat format);

std::string WriteList(ListFormat format, const std::vector<ListedPoi>& pois);
inline std::string WriteCsv(const std::vector<ListedPoi>& pois) {
  return WriteList(ListFormat::kCsv, pois);
}
inline std::string WriteGpx(const std::vector<ListedPoi>& pois) {
  return WriteList(ListFormat::kGpx, pois);
}
inline std::string WriteGeoJson(const std::vector<ListedPoi>& pois) {
  return WriteList(ListFormat::kGeoJson, pois);
}

// A decimal number in full (C locale), else false.
bool ParseNumber(std::string_view text, double* value);
// Degrees as written ("48.8566", "-0.5", "1e1") in units of 1e-7 degree,
// truncated toward zero; a decimal of any length converts exactly. False
// when `text` is not a number or lies beyond `limit` degrees either way.
bool ParseDegrees(std::string_view text, int32_t limit, int32_t* units);
// Units of 1e-7 degree as degrees with seven decimals, exactly.
std::string FormatDegrees(int32_t units);

}  // namespace tarsel_tool
