// Reads arbitrary text as a version file and as a model list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/version_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fw::CVersionInfo info;
  if (fw::ParseVersionText(text, &info)) {
    const int length = info.model_list.Length();
    // An accepted file must carry a model list of between one and kLongestModelList characters.
    if (length < 1 || length > fw::kLongestModelList) __builtin_trap();
    for (int32_t model = 0; model <= 7; ++model) fw::ModelListed(info.model_list, model);
  }
  const fw::CWideString list = fw::NarrowToWide(fw::CNarrowString(text));
  // The whole input is also tried as a bare model list, with edge models such as -1 and INT32_MAX.
  for (int32_t model : {0, 1, 3, 7, -1, 2147483647}) fw::ModelListed(list, model);
  return 0;
}
