// Writes preferences files, PREFS.BIN and DEFAULT.BIN
// (installer/prefs/include/prefs/preferences_format.md), for tests and the
// sample card. The fields are named "SECTION.FIELD" as in that note
// ("9.interface_language", "6.volume", "4.code"); every field starts at the
// navigation software's default.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace formats {

class PrefsImage {
 public:
  int32_t version = 112;
  // Section 7 and the items of section 9.
  std::vector<std::pair<std::string, std::string>> text_pairs;
  std::vector<int32_t> items;

  // Sets a number field (byte, int32 or double) or a text field (counted
  // text, the 4-byte code, the 16-byte block as raw bytes). Asserts on a
  // name the table does not hold.
  PrefsImage& Set(const std::string& field, double value);
  PrefsImage& SetText(const std::string& field, const std::string& text);

  std::vector<uint8_t> Encode() const;

  // The field names in file order, for tests that walk them.
  static std::vector<std::string> FieldNames();

 private:
  std::map<std::string, double> numbers_;
  std::map<std::string, std::string> texts_;
};

}  // namespace formats
