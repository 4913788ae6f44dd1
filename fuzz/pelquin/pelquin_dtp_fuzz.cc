// config.dtp and iscom.dtp as the desktop installer reads them: any bytes
// give a known kind and a known coverage name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pelquin/config_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int32_t kind = pelquin::DeviceKindOfText(bytes);
  if (kind != pelquin::kKindPalm && kind != pelquin::kKindPocketPc &&
      kind != pelquin::kKindNavigationDevice && kind != pelquin::kKindUnknown) {
    std::abort();
  }
  // Only the first four bytes count.
  if (size > 4 && pelquin::DeviceKindOfText(bytes.substr(0, 4)) != kind) std::abort();

  const fw::CNarrowString name = pelquin::MapCoverageOfText(bytes);
  bool known = name == fw::CNarrowString(pelquin::kNoCoverage);
  for (int32_t number = 101; number <= 114 && !known; ++number) {
    known = name == fw::CNarrowString(pelquin::MapCoverageName(number));
  }
  if (!known) std::abort();
  // What follows the first line never matters.
  const size_t feed = bytes.find('\n');
  if (feed != std::string_view::npos &&
      !(pelquin::MapCoverageOfText(bytes.substr(0, feed)) == name))
    std::abort();
  return 0;
}
