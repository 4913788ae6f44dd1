// Reads arbitrary bytes as DEFAULT.BIN. A file that reads writes back no
// more bytes than it had (what follows section 9 is dropped, a currency code
// keeps its text up to the first zero) and those read again to the same
// bytes; one that does not read leaves every default.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "prefs/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> kDefaults = fw::MakeRef<fw::CPreferences>()->Encode();
  fw::CRef<fw::CPreferences> prefs = fw::MakeRef<fw::CPreferences>();
  const platform::Status status = prefs->LoadBytes(data, size, "DEFAULT.BIN");
  const std::vector<uint8_t> encoded = prefs->Encode();
  if (!status.ok()) {
    if (encoded != kDefaults || status.message().empty()) __builtin_trap();
    return 0;
  }
  if (encoded.size() > size) __builtin_trap();
  fw::CRef<fw::CPreferences> again = fw::MakeRef<fw::CPreferences>();
  if (!again->LoadBytes(encoded.data(), encoded.size(), "again").ok() || again->Encode() != encoded)
    __builtin_trap();
  return 0;
}
