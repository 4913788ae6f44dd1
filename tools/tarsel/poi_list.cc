#include "poi_list.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/string.h"
#include "tinyxml_input.h"

namespace tarsel_tool {
namespace {

std::string Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

bool InRange(double latitude, double longitude) {
  return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
}

// Splits CSV text into rows of fields. False, with the line, when a quoted
// field does not end.
bool CsvRows(std::string_view text, std::vector<std::vector<std::string>>* rows, std::vector<size_t>* lines,
             size_t* bad_line) {
  size_t line = 1, i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size()) {
    std::vector<std::string> row;
    const size_t row_line = line;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        const size_t opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            *bad_line = opened;
            return false;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        // Anything between the closing quote and the separator belongs to
        // the field as written.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      }
      row.push_back(std::move(field));
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') {
      ++i;
      ++line;
    }
    if (row.size() > 1 || !Trimmed(row[0]).empty()) {
      rows->push_back(std::move(row));
      lines->push_back(row_line);
    }
  }
  return true;
}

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

std::string Degrees(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7f", value);
  return buffer;
}

// Malformed UTF-8 becomes U+FFFD, so that readers find where texts end.
std::string ValidUtf8(const std::string& text) { return fw::WideToUtf8(fw::Utf8ToWide(text)); }

// Characters XML 1.0 cannot hold are left out.
std::string XmlText(const std::string& text) {
  std::string out;
  for (unsigned char c : ValidUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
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

std::string ChildText(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* child = parent->FirstChildElement(name);
  const char* text = child ? child->GetText() : nullptr;
  return text ? text : "";
}

}  // namespace

bool ParseNumber(std::string_view text, double* value) {
  const std::string trimmed = Trimmed(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [at, ec] = std::from_chars(begin, end, *value);
  return begin != end && ec == std::errc() && at == end && std::isfinite(*value);
}

bool ParseCsv(std::string_view text, std::vector<ListedPoi>* pois, std::string* error) {
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> lines;
  size_t bad_line = 0;
  if (!CsvRows(text, &rows, &lines, &bad_line)) {
    *error = "line " + std::to_string(bad_line) + ": a quoted field does not end";
    return false;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const std::string where = "line " + std::to_string(lines[r]) + ": ";
    ListedPoi poi;
    const bool numbers = row.size() >= 3 && ParseNumber(row[1], &poi.latitude) && ParseNumber(row[2], &poi.longitude);
    if (!numbers) {
      double ignored;
      if (r == 0 && row.size() >= 3 && !ParseNumber(row[1], &ignored)) continue;  // a header
      *error = where + (row.size() < 3 ? "expected name, latitude, longitude" : "latitude and longitude must be numbers");
      return false;
    }
    if (!InRange(poi.latitude, poi.longitude)) {
      *error = where + "coordinates out of range (latitude -90..90, longitude -180..180)";
      return false;
    }
    poi.name = row[0];
    std::string* rest[4] = {&poi.comment, &poi.street, &poi.city, &poi.date};
    for (size_t k = 0; k < 4 && 3 + k < row.size(); ++k) *rest[k] = row[3 + k];
    pois->push_back(std::move(poi));
  }
  return true;
}

bool ParseGpx(std::string_view text, std::vector<ListedPoi>* pois, std::string* error) {
  TiXmlDocument document;
  const std::string copy = poi::TinyXmlInput(text);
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
  for (const TiXmlElement* w = root->FirstChildElement("wpt"); w; w = w->NextSiblingElement("wpt")) {
    ++number;
    ListedPoi poi;
    const char* lat = w->Attribute("lat");
    const char* lon = w->Attribute("lon");
    if (!lat || !lon || !ParseNumber(lat, &poi.latitude) || !ParseNumber(lon, &poi.longitude) ||
        !InRange(poi.latitude, poi.longitude)) {
      *error = "waypoint " + std::to_string(number) + " (line " + std::to_string(w->Row()) +
               "): lat and lon must be numbers in range";
      return false;
    }
    poi.name = ChildText(w, "name");
    poi.comment = ChildText(w, "desc");
    pois->push_back(std::move(poi));
  }
  return true;
}

std::string WriteCsv(const std::vector<ListedPoi>& pois) {
  std::string out = "name,latitude,longitude,comment,street,city,date\n";
  for (const ListedPoi& p : pois) {
    AppendCsvField(&out, p.name);
    out += "," + Degrees(p.latitude) + "," + Degrees(p.longitude);
    for (const std::string* field : {&p.comment, &p.street, &p.city, &p.date}) {
      out += ',';
      AppendCsvField(&out, *field);
    }
    out += '\n';
  }
  return out;
}

std::string WriteGpx(const std::vector<ListedPoi>& pois) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"tarsel\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (const ListedPoi& p : pois) {
    out += "  <wpt lat=\"" + Degrees(p.latitude) + "\" lon=\"" + Degrees(p.longitude) + "\">\n";
    out += "    <name>" + XmlText(p.name) + "</name>\n";
    if (!p.comment.empty()) out += "    <desc>" + XmlText(p.comment) + "</desc>\n";
    out += "  </wpt>\n";
  }
  return out + "</gpx>\n";
}

std::string WriteGeoJson(const std::vector<ListedPoi>& pois) {
  std::string out = "{\"type\": \"FeatureCollection\", \"features\": [";
  for (size_t i = 0; i < pois.size(); ++i) {
    const ListedPoi& p = pois[i];
    out += i ? ",\n" : "\n";
    out += "  {\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [" + Degrees(p.longitude) +
           ", " + Degrees(p.latitude) + "]}, \"properties\": {\"name\": " + JsonText(p.name) +
           ", \"comment\": " + JsonText(p.comment) + ", \"street\": " + JsonText(p.street) +
           ", \"city\": " + JsonText(p.city) + ", \"date\": " + JsonText(p.date) + "}}";
  }
  return out + "\n]}\n";
}

}  // namespace tarsel_tool
