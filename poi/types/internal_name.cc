/*
 * Joins two texts as UTF-8 around kInternalNameSeparator and splits them again, and carries raw
 * bytes to and from UTF-16 through the framework's narrow-wide conversion.
 */
#include "poi/types/internal_name.h"

namespace poi {

std::string ComposeInternalName(const fw::CWideString& part1, const fw::CWideString& part2) {
  return fw::WideToUtf8(part1) + kInternalNameSeparator + fw::WideToUtf8(part2);
}

bool SplitInternalName(const std::string& internal_name, fw::CWideString* part1,
                       fw::CWideString* part2) {
  // Only the first separator splits, so a later one stays in part2; sizeof below counts the
  // terminating null, hence the -1.
  const size_t at = internal_name.find(kInternalNameSeparator);
  if (at == std::string::npos) return false;
  *part1 = fw::Utf8ToWide(std::string_view(internal_name).substr(0, at));
  *part2 = fw::Utf8ToWide(
      std::string_view(internal_name).substr(at + sizeof kInternalNameSeparator - 1));
  return true;
}

fw::CWideString WidenBytes(const std::string& bytes) {
  return fw::NarrowToWide(fw::CNarrowString(bytes.data(), static_cast<int>(bytes.size())));
}

std::string NarrowToBytes(const fw::CWideString& text) {
  return std::string(fw::WideToNarrow(text).View());
}

}  // namespace poi
