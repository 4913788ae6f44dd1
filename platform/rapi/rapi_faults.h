// The faults the test variant of the device-link library injects, read from
// RAPI_FAULT: a comma list of
//
//   refuse           CeRapiInitEx fails at once
//   nosignal         the connection attempt never ends
//   init-delay=MS    the connection is made MS milliseconds after the request
//   reset-write=N    the Nth write resets the connection (may be repeated)
//   cut-after=N      after N calls the device is gone for good
//   full-after=BYTES the device is full once BYTES have been written
//
// Counts run over the whole process, across unloads and loads of the
// library, so a fault fires once however often the program reconnects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RapiFaults {
  bool refuse = false;
  bool no_signal = false;
  int64_t init_delay_ms = 0;
  std::vector<int64_t> reset_writes;  // 1-based write numbers
  int64_t cut_after = -1;             // negative: never
  int64_t full_after = -1;            // negative: no limit
};

// Parses a RAPI_FAULT value (blanks around items are allowed; an empty value
// injects nothing). False with a message for an unknown item or a number
// that is missing, negative, not decimal or too large.
bool ParseRapiFaults(std::string_view text, RapiFaults* faults, std::string* error);

// What has happened so far in the process.
struct RapiFaultCounters {
  int64_t calls = 0;
  int64_t writes = 0;
  int64_t bytes = 0;
  bool cut = false;
};

// The counters travel between loads of the library in the process's
// environment, tied to the RAPI_FAULT value they were counted under.
std::string FormatFaultState(std::string_view spec, const RapiFaultCounters& counters);
// The counters of `state` when it was written under `spec`; zeros otherwise
// (another spec, or a damaged text).
RapiFaultCounters ParseFaultState(std::string_view state, std::string_view spec);

}  // namespace platform
