/*
 * Turns iscom.dtp into a coverage folder name. ReadMapCoverage reads at most one 4096-byte buffer.
 * MapCoverageOfText keeps the first line without its carriage returns, and ParseWholeNumber reads
 * that line. MapCoverageName then looks the number up in a table whose first entry is 101.
 */
#include <string>

#include "core/ref_object.h"
#include "pelquin/config_files.h"
#include "pelquin/whole_number.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"

namespace pelquin {

namespace {

constexpr const char* kCoverageNames[] = {
    "FRA",          "DEU",          "DEUAUTCHE", "GBRIRL", "ITA",  "ESPPRT", "BELNLDLUX",
    "DNKNORFINSWE", "CZEPOLHUNSVK", "EUR",       "EUR1",   "EUR2", "EUR3",   "EUR4",
};
constexpr int32_t kFirstCoverage = 101;

// No 32-bit number needs more; a longer first line is not a number (unless it
// is padded with carriage returns, which nobody writes).
constexpr int32_t kLongestLine = 4096;

}  // namespace

const char* MapCoverageName(int32_t number) {
  // The subtraction is done in 64 bits so that even INT32_MIN cannot overflow. For example, 103
  // gives index 2, the third name, and 114 gives index 13, the last one.
  const int64_t index = int64_t{number} - kFirstCoverage;
  if (index < 0 || index >= static_cast<int64_t>(std::size(kCoverageNames))) return kNoCoverage;
  return kCoverageNames[index];
}

fw::CNarrowString MapCoverageOfText(std::string_view bytes) {
  std::string line;
  // Without a line feed, find returns npos, and substr then takes the whole text.
  for (char c : bytes.substr(0, bytes.find('\n'))) {
    if (c != '\r') line += c;
  }
  int32_t number = 0;
  return ParseWholeNumber(line, &number) ? MapCoverageName(number) : kNoCoverage;
}

fw::CNarrowString ReadMapCoverage(const fw::CNarrowString& folder) {
  const fw::CNarrowString path = folder + kMapCoverageFile;
  if (!fw::IsFile(path)) return kNoCoverage;
  fw::CRef<fw::CFileStream> file(new fw::CFileStream(false));
  file->Open(path, true, true);
  std::string bytes(kLongestLine, '\0');
  const int32_t count = file->IsOpen() ? file->Read(bytes.data(), kLongestLine) : -1;
  if (file->Failed() || count < 0) return kNoCoverage;
  bytes.resize(static_cast<size_t>(count));
  // A full buffer with no line feed means the first line runs past 4096 bytes. The file is then
  // refused rather than parsed from a cut-off prefix.
  if (count == kLongestLine && bytes.find('\n') == std::string::npos) return kNoCoverage;
  return MapCoverageOfText(bytes);
}

}  // namespace pelquin
