// RAPI_FAULT and the fault counters kept in the environment: any text either
// parses or fails with a message; counters written out read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rapi_faults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::RapiFaults faults;
  std::string error;
  if (!platform::ParseRapiFaults(text, &faults, &error) && error.empty()) abort();
  for (int64_t n : faults.reset_writes) {
    if (n < 1) abort();
  }
  const platform::RapiFaultCounters read = platform::ParseFaultState(text, "spec");
  if (read.calls < 0 || read.writes < 0 || read.bytes < 0) abort();
  const std::string written = platform::FormatFaultState(text, read);
  const platform::RapiFaultCounters back = platform::ParseFaultState(written, text);
  if (back.calls != read.calls || back.writes != read.writes || back.bytes != read.bytes ||
      back.cut != read.cut) {
    abort();
  }
  return 0;
}
