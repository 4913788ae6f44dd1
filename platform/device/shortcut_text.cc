/*
 * Writes a shortcut's target as a decimal count of UTF-16 characters, a '#', then the target in
 * UTF-8, and reads that form back.
 */
#include "platform/shortcut_text.h"

#include "platform/unicode.h"

namespace platform {

std::string FormatShortcutText(std::u16string_view target) {
  // For example, "abc" gives "3#abc".
  return std::to_string(target.size()) + "#" + Utf16ToUtf8(target);
}

bool ParseShortcutText(std::string_view text, std::u16string* target) {
  const size_t hash = text.find('#');
  // The count must be one to nine digits, so it cannot overflow size_t.
  if (hash == 0 || hash == std::string_view::npos || hash > 9) return false;
  size_t count = 0;
  for (char c : text.substr(0, hash)) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  std::u16string rest = Utf8ToUtf16(text.substr(hash + 1));
  // The count cuts off anything longer, a larger count keeps all there is, and any line ends left
  // at the end after the cut are dropped.
  if (count < rest.size()) rest.resize(count);
  while (!rest.empty() && (rest.back() == u'\n' || rest.back() == u'\r')) rest.pop_back();
  *target = std::move(rest);
  return true;
}

}  // namespace platform
