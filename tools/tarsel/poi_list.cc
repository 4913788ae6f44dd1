/*
 * Reads and writes lists of POIs as CSV, GPX and GeoJSON text. CSV input is streamed:
 * CsvPoiStream::Add buffers chunks and cuts off the whole rows that WholeRows finds, and Rows
 * splits them with CsvRows, takes a first row as a header when its second field is not a number,
 * and hands each ListedPoi to the take callback; Finish parses what remains. ParseDegrees turns
 * coordinates into integer units of 1e-7 degree, exactly for plain decimals, and FormatDegrees
 * prints them back. Output is ListHead, one AppendListPoi per POI, then ListTail, which WriteList
 * joins into one string.
 */
#include "poi_list.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/string.h"
#include "platform/host_file.h"
#include "platform/xml_nesting.h"
#include "poi/features/tinyxml_input.h"

namespace tarsel_tool {
namespace {

// Only spaces and tabs are trimmed, so a carriage return or other whitespace at either end stays.
std::string_view TrimmedView(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int32_t kLatitudeLimit = 90;
constexpr int32_t kLongitudeLimit = 180;

// Lower-cases ASCII letters only; all other bytes, UTF-8 ones included, are left unchanged.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// The columns a CSV file may hold, in the order of a file without header.
enum Column { kName, kLatitude, kLongitude, kComment, kStreet, kCity, kDate, kColumnCount };

// Header spellings are matched after trimming and lower-casing; several spellings share one
// column, so a header holding both lat and latitude is refused as a duplicate.
constexpr struct {
  const char* name;
  Column column;
} kColumnNames[] = {
    {"name", kName},     {"lat", kLatitude},        {"latitude", kLatitude}, {"lon", kLongitude},
    {"lng", kLongitude}, {"longitude", kLongitude}, {"comment", kComment},   {"desc", kComment},
    {"street", kStreet}, {"city", kCity},           {"date", kDate},
};

// Indexed by kName, kLatitude and kLongitude (0, 1 and 2) to name the missing column in the error.
const char* const kRequiredNames[] = {"name", "lat or latitude", "lon, lng or longitude"};

// E.g. " Latitude " gives kLatitude; a header cell that matches no spelling gives -1.
int ColumnOf(const std::string& header) {
  const std::string name = Lower(Trimmed(header));
  for (const auto& c : kColumnNames) {
    if (name == c.name) return c.column;
  }
  return -1;
}

// Where each column lies in a row; -1 when the file has no such column.
using Places = std::array<int, kColumnCount>;

// The places a header row names. False, with *error, when it names a column
// twice or misses one that every POI needs; *named is false when it names
// none at all (the columns then keep their order).
bool PlacesOfHeader(const std::vector<std::string>& row, Places* places, bool* named,
                    std::string* error) {
  // Filled apart from *places, so a refused header leaves the caller's places unchanged.
  Places found;
  found.fill(-1);
  *named = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const int column = ColumnOf(row[i]);
    // Unknown header cells are skipped, so extra columns are ignored when reading.
    if (column < 0) continue;
    *named = true;
    if (found[column] >= 0) {
      *error = "two columns are named " + Lower(Trimmed(row[i])) + " (or alike)";
      return false;
    }
    found[column] = static_cast<int>(i);
  }
  // A row that names no known column leaves *places as it was, so the default order applies.
  if (!*named) return true;
  // Only name, latitude and longitude must be present; the other columns may be absent and keep
  // -1.
  for (int c = kName; c <= kLongitude; ++c) {
    if (found[c] < 0) {
      *error = std::string("the header names no ") + kRequiredNames[c] + " column";
      return false;
    }
  }
  *places = found;
  return true;
}

// Splits CSV text into rows of fields, counting lines on from *line. False,
// with the line, when a quoted field does not end.
bool CsvRows(std::string_view text, size_t* line_count, std::vector<std::vector<std::string>>* rows,
             std::vector<size_t>* lines, size_t* bad_line) {
  // line is the caller's counter, so line numbers carry on from one call to the next.
  size_t& line = *line_count;
  size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> row;
    // A row is reported at the line where it begins, even when a quoted field spans several lines.
    const size_t row_line = line;
    for (;;) {
      std::string field;
      // A field counts as quoted only when its very first byte is a quote; with a leading space it
      // is read as plain text.
      if (i < text.size() && text[i] == '"') {
        const size_t opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            *bad_line = opened;
            return false;
          }
          if (text[i] == '"') {
            // Inside quotes a doubled quote stands for one, e.g. "a""b" gives a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A line break inside quotes stays in the field but still advances the line count.
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        // Anything between the closing quote and the separator belongs to
        // the field as written.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
          field += text[i++];
      } else {
        // An unquoted field runs to the next comma, line feed or carriage return, and is kept
        // untrimmed.
        size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != '\n' && text[end] != '\r')
          ++end;
        field.assign(text.data() + i, end - i);
        i = end;
      }
      row.push_back(std::move(field));
      // A comma means another field follows, so a trailing comma gives an empty last field.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    // A row ends at a carriage return and line feed, at a lone line feed or at a lone carriage
    // return; only a line feed advances the line count.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') {
      ++i;
      ++line;
    }
    // Rows made of one blank field, i.e. empty or whitespace-only lines, are dropped, though their
    // lines still count.
    if (row.size() > 1 || !TrimmedView(row[0]).empty()) {
      rows->push_back(std::move(row));
      lines->push_back(row_line);
    }
  }
  return true;
}

// The length of the start of `text` made of whole rows: up to the last line
// break that ends a row, read as CsvRows reads (a break inside quotes is
// part of a field). 0 when no row is whole yet.
size_t WholeRows(std::string_view text) {
  // whole is the offset just past the line feed of the last complete row, and only a line feed
  // moves it.
  size_t i = 0, whole = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; ++i) {
        // A quote at the end may be the first of a doubled one.
        if (i + 1 >= text.size()) return whole;
        if (text[i] != '"') continue;
        // A lone quote closes the field; a doubled one is an escaped quote and is stepped over.
        if (text[i + 1] != '"') break;
        ++i;
      }
      ++i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') ++i;
    // A row with no line break yet is not counted, so its bytes wait for the next chunk or for
    // Finish.
    if (i >= text.size()) return whole;
    if (text[i] == ',') {
      ++i;
      continue;
    }
    // A row ended by a lone carriage return is not counted by itself; it becomes part of whole
    // once a later row ends in a line feed.
    if (text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') whole = ++i;
  }
  return whole;
}

// Quotes a field that holds a comma, quote or line break, or that starts or ends with a space,
// doubling any quotes inside; e.g. say "hi" is written as "say ""hi""".
void AppendCsvField(std::string* out, const std::string& field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    *out += field;
    return;
  }
  *out += '"';
  for (char c : field) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// Malformed UTF-8 becomes U+FFFD, so that readers find where texts end.
std::string ValidUtf8(const std::string& text) { return fw::WideToUtf8(fw::Utf8ToWide(text)); }

// Characters XML 1.0 cannot hold are left out.
std::string XmlText(const std::string& text) {
  // Escapes the four markup characters and drops bytes below 0x20 other than tab, line feed and
  // carriage return; bytes from 0x80 up pass through unchanged.
  std::string out;
  for (unsigned char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : ValidUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Empty when there is no such child, or when it holds no text.
std::string ChildText(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* child = parent->FirstChildElement(name);
  const char* text = child ? child->GetText() : nullptr;
  return text ? text : "";
}

}  // namespace

// A leading plus is skipped because from_chars does not accept it. The whole trimmed text must be
// used and the value must be finite, so " +1.5 " gives 1.5 while "1.5x", "inf" and "nan" fail.
bool ParseNumber(std::string_view text, double* value) {
  const std::string_view trimmed = TrimmedView(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [at, ec] = std::from_chars(begin, end, *value);
  return begin != end && ec == std::errc() && at == end && std::isfinite(*value);
}

namespace {

bool AllDigits(std::string_view d) { return std::all_of(d.begin(), d.end(), IsDigit); }

// Unsigned plain decimal degrees ("48.8809", "90.", ".5") in units of 1e-7
// degree, exactly, whatever a double would make of them.
bool PlainDegrees(std::string_view t, int32_t limit, int64_t* value) {
  // Fraction digits past the seventh are cut off, not rounded: "48.88091239" gives 488809123.
  const size_t dot = t.find('.');
  const std::string_view whole = t.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
  // AllDigits accepts an empty part, so "90." and ".5" pass, but empty text and a lone dot fail.
  if (t.empty() || t == "." || !AllDigits(whole) || !AllDigits(fraction)) return false;
  // Leading zeros are skipped before whole degrees are capped at four digits, which keeps value
  // well inside int64 before the limit check.
  const size_t lead = std::min(whole.find_first_not_of('0'), whole.size());
  if (whole.size() - lead > 4) return false;
  *value = 0;
  for (char c : whole.substr(lead)) *value = *value * 10 + (c - '0');
  for (size_t i = 0; i < 7; ++i)
    *value = *value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  // E.g. limit 90 allows up to 900000000 units, so "90.0000001" fails.
  return *value <= int64_t{limit} * 10000000;
}

// "4.88809e1" as the plain decimal it stands for ("48.8809"), moving the
// point in the text so that it too converts exactly; empty when `t` is not
// a decimal with an exponent (of at most four digits).
std::string WithoutExponent(std::string_view t) {
  // e is the position of the first e or E, or the text size when there is none.
  const size_t e = static_cast<size_t>(
      std::find_if(t.begin(), t.end(), [](char c) { return c == 'e' || c == 'E'; }) - t.begin());
  if (e == t.size()) return {};
  const std::string_view mantissa = t.substr(0, e);
  std::string_view exponent = t.substr(e + 1);
  const bool down = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
  const size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  // Capping the exponent at four digits keeps it within stoi's range.
  if (exponent.empty() || exponent.size() > 4 || !AllDigits(exponent) || mantissa.empty() ||
      mantissa == "." || !AllDigits(whole) || !AllDigits(fraction)) {
    return {};
  }
  const int64_t shift = std::stoi(std::string(exponent)) * (down ? -1 : 1);
  const std::string digits = std::string(whole) + std::string(fraction);
  // point is where the decimal point falls within digits: for 4.88809e1, digits is 488809 and
  // point is 1 + 1 = 2, giving 48.8809.
  const int64_t point = static_cast<int64_t>(whole.size()) + shift;
  // E.g. 5e-1 has point 0 and gives 0.5, and 5e-3 has point -2 and gives 0.005.
  if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  // E.g. 12e3 has point 5, past the two digits, so three zeros are added: 12000.
  if (point >= static_cast<int64_t>(digits.size())) {
    return digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  }
  return digits.substr(0, static_cast<size_t>(point)) + "." +
         digits.substr(static_cast<size_t>(point));
}

}  // namespace

// The sign is taken off first and put back on the exact integer, so "-12.5" gives -125000000.
bool ParseDegrees(std::string_view text, int32_t limit, int32_t* units) {
  const std::string_view trimmed = TrimmedView(text);
  std::string_view t = trimmed;
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const std::string plain = WithoutExponent(t);
  if (!plain.empty()) t = plain;
  // Text made only of digits and dots, whether written so or rewritten from exponent form, is
  // decided by PlainDegrees alone; a second dot makes it fail there, with no fallback to a double.
  if (std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c) || c == '.'; })) {
    int64_t value = 0;
    if (!PlainDegrees(t, limit, &value)) return false;
    *units = static_cast<int32_t>(negative ? -value : value);
    return true;
  }
  // Anything else a number may be ("inf", "0x1p4"): through a double.
  double degrees;
  // The limit is checked on the double, and the units are then cut toward zero rather than
  // rounded.
  if (!ParseNumber(trimmed, &degrees) || std::fabs(degrees) > limit) return false;
  *units = static_cast<int32_t>(std::trunc(degrees * 10000000.0));
  return true;
}

// The value is widened to int64 before negating, so even the smallest int32 can be negated; e.g.
// -5 units print as -0.0000005 and 488809000 as 48.8809000.
std::string FormatDegrees(int32_t units) {
  const int64_t v = units;
  const int64_t magnitude = v < 0 ? -v : v;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%07lld", v < 0 ? "-" : "",
                static_cast<long long>(magnitude / 10000000),
                static_cast<long long>(magnitude % 10000000));
  return buffer;
}

// False once the take callback has stopped the stream, and on any parse error.
bool CsvPoiStream::Add(std::string_view chunk, std::string* error) {
  if (stopped_) return false;
  pending_.append(chunk);
  // The rows start after a byte-order mark, which may still be arriving.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  size_t skip = 0;
  if (at_start_) {
    // While the text so far is only the start of the mark, as when the first chunk holds a single
    // byte, nothing is parsed yet.
    if (pending_.size() < kMark.size() && kMark.substr(0, pending_.size()) == pending_) return true;
    if (std::string_view(pending_).substr(0, kMark.size()) == kMark) skip = kMark.size();
  }
  // Only whole rows are parsed now; a partial last row stays in pending_ for the next chunk or
  // Finish.
  const size_t whole = WholeRows(std::string_view(pending_).substr(skip));
  if (whole == 0) return true;
  // The mark is removed and at_start_ cleared only once a whole row exists, so the mark check
  // repeats while whole is 0.
  pending_.erase(0, skip);
  at_start_ = false;
  const bool ok = Rows(std::string_view(pending_).substr(0, whole), error);
  pending_.erase(0, whole);
  return ok;
}

// Parses everything left, including a last row with no line break; a quote still open fails here.
bool CsvPoiStream::Finish(std::string* error) {
  if (stopped_) return false;
  if (at_start_ && std::string_view(pending_).substr(0, 3) == "\xEF\xBB\xBF") pending_.erase(0, 3);
  at_start_ = false;
  const bool ok = Rows(pending_, error);
  pending_.clear();
  return ok;
}

bool CsvPoiStream::Rows(std::string_view text, std::string* error) {
  static_assert(std::tuple_size_v<Places> == std::tuple_size_v<decltype(places_)>);
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> lines;
  size_t bad_line = 0;
  if (!CsvRows(text, &line_, &rows, &lines, &bad_line)) {
    *error = "line " + std::to_string(bad_line) + ": a quoted field does not end";
    return false;
  }
  size_t first = 0;
  double ignored;
  // The first non-empty row of the whole stream fixes the column layout, and only once.
  if (!started_ && !rows.empty()) {
    started_ = true;
    // The default places follow the Column order, for files without a header.
    places_ = {kName, kLatitude, kLongitude, kComment, kStreet, kCity, kDate};
    // E.g. name,lat,lon starts a header, while Home,48.88,2.35 is data read in the default order.
    if (rows[0].size() >= 2 && !ParseNumber(rows[0][1], &ignored)) {
      bool named = false;
      std::string why;
      if (!PlacesOfHeader(rows[0], &places_, &named, &why)) {
        *error = "line " + std::to_string(lines[0]) + ": " + why;
        return false;
      }
      // The first row is skipped whenever its second field is not a number, even when it names no
      // known column.
      first = 1;
    }
  }
  const Places& places = places_;
  // needed is one past the rightmost required column, e.g. places 0, 1 and 2 need three fields.
  const int needed = std::max({places[kName], places[kLatitude], places[kLongitude]}) + 1;
  for (size_t r = first; r < rows.size(); ++r) {
    std::vector<std::string>& row = rows[r];
    auto where = [&] { return "line " + std::to_string(lines[r]) + ": "; };
    if (static_cast<int>(row.size()) < needed) {
      *error = where() + "expected name, latitude, longitude";
      return false;
    }
    ListedPoi poi;
    double latitude, longitude;
    // ParseNumber comes first only so that the error can tell a non-number apart from a number out
    // of range.
    if (!ParseNumber(row[places[kLatitude]], &latitude) ||
        !ParseNumber(row[places[kLongitude]], &longitude)) {
      *error = where() + "latitude and longitude must be numbers";
      return false;
    }
    if (!ParseDegrees(row[places[kLatitude]], kLatitudeLimit, &poi.latitude) ||
        !ParseDegrees(row[places[kLongitude]], kLongitudeLimit, &poi.longitude)) {
      *error = where() + "coordinates out of range (latitude -90..90, longitude -180..180)";
      return false;
    }
    // Each column has its own place, so a field is taken once.
    auto field = [&](Column c) {
      // A column past the end of a short row gives an empty string.
      return places[c] >= 0 && static_cast<size_t>(places[c]) < row.size()
                 ? std::move(row[places[c]])
                 : std::string();
    };
    poi.name = field(kName);
    poi.comment = field(kComment);
    poi.street = field(kStreet);
    poi.city = field(kCity);
    poi.date = field(kDate);
    // Once take_ returns false the stream stays stopped, and later Add and Finish calls return
    // false at once.
    if (!take_(poi)) {
      stopped_ = true;
      return false;
    }
  }
  return true;
}

// The whole text goes in as one chunk and is then finished, so every row ends up in *pois.
bool ParseCsv(std::string_view text, std::vector<ListedPoi>* pois, std::string* error) {
  CsvPoiStream stream([pois](ListedPoi& poi) {
    pois->push_back(std::move(poi));
    return true;
  });
  return stream.Add(text, error) && stream.Finish(error);
}

// Streams the file in 1 MiB chunks; when the take callback stops the stream, the result is true
// and *error is left alone.
bool ReadCsvFile(const std::string& path, const TakePoi& take, std::string* error) {
  platform::HostFile file;
  if (!file.Open(path, platform::Access::kRead, platform::Disposition::kOpenExisting).ok()) {
    *error = platform::ErrorText(file.error());
    return false;
  }
  CsvPoiStream stream(take);
  std::vector<char> chunk(size_t{1} << 20);
  for (;;) {
    const int64_t n = file.Read(chunk.data(), chunk.size());
    if (n < 0) {
      *error = platform::ErrorText(file.error());
      return false;
    }
    if (n == 0) break;
    if (!stream.Add(std::string_view(chunk.data(), static_cast<size_t>(n)), error))
      return stream.stopped();
  }
  return stream.Finish(error) || stream.stopped();
}

bool ParseGpx(std::string_view text, std::vector<ListedPoi>* pois, std::string* error) {
  TiXmlDocument document;
  const std::string copy = poi::TinyXmlInput(text);
  // The nesting check runs on the text before TinyXML parses it.
  if (const platform::Status nesting = platform::CheckXmlNesting(copy); !nesting.ok()) {
    *error = nesting.message();
    return false;
  }
  document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) {
    *error = std::string("not well-formed XML: ") + document.ErrorDesc() + " (line " +
             std::to_string(document.ErrorRow()) + ")";
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (!root || std::string(root->Value()) != "gpx") {
    *error = "not a GPX document (no gpx element)";
    return false;
  }
  size_t number = 0;
  // Only wpt elements directly under the root become POIs; routes and tracks are not read.
  for (const TiXmlElement* w = root->FirstChildElement("wpt"); w;
       w = w->NextSiblingElement("wpt")) {
    ++number;
    ListedPoi poi;
    const char* lat = w->Attribute("lat");
    const char* lon = w->Attribute("lon");
    // A waypoint that lacks lat or lon, or has one that is not a number or is out of range, fails
    // the whole parse, with waypoints counted from 1.
    if (!lat || !lon || !ParseDegrees(lat, kLatitudeLimit, &poi.latitude) ||
        !ParseDegrees(lon, kLongitudeLimit, &poi.longitude)) {
      *error = "waypoint " + std::to_string(number) + " (line " + std::to_string(w->Row()) +
               "): lat and lon must be numbers in range";
      return false;
    }
    poi.name = ChildText(w, "name");
    const std::string desc = ChildText(w, "desc"), cmt = ChildText(w, "cmt");
    // comment is desc, or cmt when desc is empty; when both are set and differ, they are joined by
    // a line feed.
    poi.comment = desc.empty() ? cmt : cmt.empty() || cmt == desc ? desc : desc + "\n" + cmt;
    if (const TiXmlElement* extensions = w->FirstChildElement("extensions")) {
      for (const TiXmlElement* e = extensions->FirstChildElement(); e;
           e = e->NextSiblingElement()) {
        const std::string tag = e->Value();
        // The prefix before the colon is dropped, so tarsel:street and any other prefixed street
        // both fill street.
        const std::string local =
            tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1);
        std::string* into = local == "street" ? &poi.street
                            : local == "city" ? &poi.city
                            : local == "date" ? &poi.date
                                              : nullptr;
        if (into && e->GetText()) *into = e->GetText();
      }
    }
    // The GPX time element fills date only when no extension gave one.
    if (poi.date.empty()) poi.date = ChildText(w, "time");
    pois->push_back(std::move(poi));
  }
  return true;
}

std::string ListHead(ListFormat format) {
  switch (format) {
    case ListFormat::kCsv:
      // The header row follows the Column order, so a written CSV reads back through
      // PlacesOfHeader.
      return "name,latitude,longitude,comment,street,city,date\n";
    case ListFormat::kGpx:
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<gpx version=\"1.1\" creator=\"tarsel\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
             "xmlns:tarsel=\"urn:x-tarsel:poi:1\">\n";
    case ListFormat::kGeoJson:
      return "{\"type\": \"FeatureCollection\", \"features\": [";
  }
  return {};
}

// index matters only for GeoJSON, where it puts a comma before every feature but the first.
void AppendListPoi(ListFormat format, const ListedPoi& p, size_t index, std::string* out) {
  switch (format) {
    case ListFormat::kCsv:
      AppendCsvField(out, p.name);
      *out += "," + FormatDegrees(p.latitude) + "," + FormatDegrees(p.longitude);
      for (const std::string* field : {&p.comment, &p.street, &p.city, &p.date}) {
        *out += ',';
        AppendCsvField(out, *field);
      }
      *out += '\n';
      return;
    case ListFormat::kGpx:
      *out += "  <wpt lat=\"" + FormatDegrees(p.latitude) + "\" lon=\"" +
              FormatDegrees(p.longitude) + "\">\n";
      *out += "    <name>" + XmlText(p.name) + "</name>\n";
      if (!p.comment.empty()) *out += "    <desc>" + XmlText(p.comment) + "</desc>\n";
      // GPX has no place for these; its extensions keep them for the way back.
      if (!p.street.empty() || !p.city.empty() || !p.date.empty()) {
        *out += "    <extensions>";
        // The tarsel: prefix matches the namespace declared in the GPX head, and ParseGpx reads
        // these elements back by their local names.
        const std::pair<const char*, const std::string*> fields[] = {
            {"street", &p.street}, {"city", &p.city}, {"date", &p.date}};
        for (const auto& [tag, value] : fields) {
          if (!value->empty())
            *out += std::string("<tarsel:") + tag + ">" + XmlText(*value) + "</tarsel:" + tag + ">";
        }
        *out += "</extensions>\n";
      }
      *out += "  </wpt>\n";
      return;
    // GeoJSON points list longitude before latitude.
    case ListFormat::kGeoJson:
      *out += index ? ",\n" : "\n";
      *out += "  {\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [" +
              FormatDegrees(p.longitude) + ", " + FormatDegrees(p.latitude) +
              "]}, \"properties\": {\"name\": " + JsonText(p.name) +
              ", \"comment\": " + JsonText(p.comment) + ", \"street\": " + JsonText(p.street) +
              ", \"city\": " + JsonText(p.city) + ", \"date\": " + JsonText(p.date) + "}}";
      return;
  }
}

// CSV needs no closing text; GPX and GeoJSON close what ListHead opened.
std::string ListTail(ListFormat format) {
  switch (format) {
    case ListFormat::kCsv:
      return {};
    case ListFormat::kGpx:
      return "</gpx>\n";
    case ListFormat::kGeoJson:
      return "\n]}\n";
  }
  return {};
}

std::string WriteList(ListFormat format, const std::vector<ListedPoi>& pois) {
  std::string out = ListHead(format);
  for (size_t i = 0; i < pois.size(); ++i) AppendListPoi(format, pois[i], i, &out);
  return out + ListTail(format);
}

}  // namespace tarsel_tool
