// Text handed to TinyXML. Its parser trusts UTF-8 lead bytes: a sequence cut
// short at the end of the text makes it step over the terminating zero and
// read past the buffer. Malformed sequences become U+FFFD first, and a few
// zeros follow the text.
#pragma once

#include <string>
#include <string_view>

#include "core/string.h"

namespace poi {

inline std::string TinyXmlInput(std::string_view bytes) {
  std::string text = fw::WideToUtf8(fw::Utf8ToWide(bytes));
  text.append(4, '\0');
  return text;
}

}  // namespace poi
