// The skin and language-file readers of `rdb build` on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  rdb::ParseSkin(text);
  formats::KeyValues pairs;
  std::string why;
  rdb::ParseLanguageXml(text, "fuzz.xml", &pairs, &why);
  return 0;
}
