// registry.reg: any text either fails with a message or reads; what reads is
// written out and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::RegistryData registry;
  if (const platform::Status parsed = registry.Parse(text); !parsed.ok()) {
    if (parsed.code() != platform::StatusCode::kCorrupt || parsed.message().empty()) abort();
    return 0;
  }
  const std::string written = registry.Text();
  platform::RegistryData again;
  if (!again.Parse(written).ok() || again.Text() != written) abort();
  return 0;
}
