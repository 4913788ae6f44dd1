// A shortcut file's text: any bytes either read as a target or are refused;
// a target never keeps a line end, and what is written reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shortcut_text.h"
#include "platform/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::u16string target;
  if (!platform::ParseShortcutText(text, &target)) return 0;
  if (!target.empty() && (target.back() == u'\n' || target.back() == u'\r')) abort();
  // A cut in the middle of a surrogate pair leaves a character UTF-8 cannot
  // carry; every other target travels unchanged.
  if (platform::Utf8ToUtf16(platform::Utf16ToUtf8(target)) != target) return 0;
  std::u16string again;
  if (!platform::ParseShortcutText(platform::FormatShortcutText(target), &again) || again != target)
    abort();
  return 0;
}
