/*
 * Reads a version file: a first blank-delimited word taken as the model list, then a signed whole
 * number taken as the version, with any text after it ignored. ModelListed then tests whether a
 * model number is one of the list's |-separated fields.
 */
#include "update/version_file.h"

#include "storage/file_stream.h"

namespace fw {
namespace {

// The white space of the C library's scanning.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only this many leading bytes are read; nothing after them counts.
constexpr int32_t kVersionFileLook = 4096;

}  // namespace

bool ParseVersionText(std::string_view text, CVersionInfo* out) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const size_t word = i;
  while (i < text.size() && !IsBlank(text[i])) ++i;
  const size_t word_length = i - word;
  // A blank text has no word; kLongestModelList bounds the list, nine characters in the tests.
  if (word_length == 0 || word_length > kLongestModelList) return false;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Stops once past 2^32, so a long run of digits cannot overflow int64.
    if (value > int64_t{UINT32_MAX} + 1) return false;
  }
  if (i == digits) return false;
  if (negative) value = -value;
  // Accepts INT32_MIN through UINT32_MAX; a negative number wraps, so -1 becomes 4294967295.
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return false;
  out->model_list = NarrowToWide(CNarrowString(text.data() + word, static_cast<int>(word_length)));
  out->version = static_cast<uint32_t>(value);
  return true;
}

bool ReadVersionFile(const CNarrowString& path, CVersionInfo* out) {
  CRef<CFileStream> file = MakeRef<CFileStream>(false);
  file->Open(path, true, true);
  if (file->Failed()) return false;
  char buffer[kVersionFileLook];
  const int32_t got = file->Read(buffer, sizeof buffer);
  file->Close();
  // An empty file, read as zero bytes, is not a version file.
  return got > 0 && ParseVersionText(std::string_view(buffer, static_cast<size_t>(got)), out);
}

bool ModelListed(const CWideString& model_list, int32_t model) {
  const std::u16string_view list = model_list.View();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u'|', start);
    if (end == std::u16string_view::npos) end = list.size();
    // Empty fields, as in "1||3", are skipped; a field that does not parse whole, such as "3a",
    // never matches.
    if (end > start) {
      int32_t number = 0;
      if (WideToNarrow(CWideString(list.substr(start, end - start))).ToInteger(&number) &&
          number == model) {
        return true;
      }
    }
    // After the last field, start passes the size and the loop ends.
    start = end + 1;
  }
  return false;
}

}  // namespace fw
