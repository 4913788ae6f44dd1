// What `rdb build` makes of arbitrary language and skin files.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "source_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rdb::SkinTable(text);
  formats::KeyValues pairs;
  std::vector<int> skipped;
  (void)rdb::LanguageTable(text, &pairs, &skipped);
  return 0;
}
