// UTF-8 text to the installer charset: any bytes convert, never into more
// bytes than they were, never into a zero byte, and well-formed ASCII text
// stays as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "localisation/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view utf8(reinterpret_cast<const char*>(data), size);
  const fw::CNarrowString text = fw::Utf8ToInstallerText(utf8);
  if (static_cast<size_t>(text.Length()) > size) std::abort();
  bool printable_ascii = true;
  for (unsigned char c : utf8) printable_ascii &= c >= 0x20 && c < 0x80;
  if (printable_ascii && text.View() != utf8) std::abort();
  for (char c : text.View()) {
    if (c == 0) std::abort();
  }
  return 0;
}
