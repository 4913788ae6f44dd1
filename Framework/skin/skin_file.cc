/*
 * Parses the loose skin file into key-value pairs and converts value text to integers and 5-6-5
 * colours. Line and field splitting are left to CTextTokenizer with "\n" and "=" as separators;
 * this code only skips comments and empty keys and trims each field. Colours are split by hand on
 * the separator characters, and exactly three integers are needed before the output is written.
 */
#include "skin/skin_file.h"

#include "storage/text_tokenizer.h"

namespace fw {
namespace {

constexpr const char* kBlanks = " \t\r";

CNarrowString Trimmed(CNarrowString text) {
  text.Trim(kBlanks);
  return text;
}

}  // namespace

std::vector<CSkinEntry> ParseSkinFile(CRef<CByteSource> source) {
  std::vector<CSkinEntry> entries;
  CTextTokenizer lines(std::move(source), "\n");
  while (!lines.AtEnd()) {
    const CNarrowString line = lines.NextToken();
    // The # test looks at the untrimmed line, so a line with blanks before # is parsed as a pair.
    if (line.IsEmpty() || line[0] == '#') continue;
    CTextTokenizer parts(MakeRef<CMemorySource>(line), "=");
    CNarrowString key = Trimmed(parts.NextToken());
    if (key.IsEmpty()) continue;
    // Only the second token is kept, so text after a further "=" outside quotes is dropped.
    entries.push_back({std::move(key), Trimmed(parts.NextToken())});
  }
  return entries;
}

bool ParseSkinInteger(const CNarrowString& text, int32_t* value) { return text.ToInteger(value); }

uint16_t PackSkinColour(int32_t red, int32_t green, int32_t blue) {
  // For (255,128,0): 31<<11 | 32<<5 | 0 = 64512.
  const uint32_t r = static_cast<uint32_t>(red >> 3) & 31;
  const uint32_t g = static_cast<uint32_t>(green >> 2) & 2047;
  const uint32_t b = static_cast<uint32_t>(blue >> 3);
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

bool ParseSkinColour(const CNarrowString& text, uint16_t* colour) {
  int32_t rgb[3];
  int count = 0;
  const char* p = text.Text();
  const char* end = p + text.Length();
  while (p < end) {
    // Consecutive separators are all skipped, so "1,,2,3" still reads three numbers.
    if (*p == '(' || *p == ',' || *p == ')') {
      ++p;
      continue;
    }
    const char* start = p;
    while (p < end && *p != '(' && *p != ',' && *p != ')') ++p;
    CNarrowString number = Trimmed(CNarrowString(start, static_cast<int>(p - start)));
    // A piece of only blanks between separators is ignored rather than rejected.
    if (number.IsEmpty()) continue;
    // A fourth number or a non-integer piece such as "1 2" fails at once, before *colour is
    // touched.
    if (count == 3 || !number.ToInteger(&rgb[count])) return false;
    ++count;
  }
  if (count != 3) return false;
  *colour = PackSkinColour(rgb[0], rgb[1], rgb[2]);
  return true;
}

}  // namespace fw
