/*
 * Turns a RAPI_FAULT text into a RapiFaults record, and packs fault counters into one line of text
 * and back. FormatFaultState writes "calls writes bytes cut spec", and ParseFaultState returns
 * those counters only when the trailing spec equals the current one. Trim and ParseCount are
 * shared by both paths: items and values are trimmed first, then read as plain unsigned decimals.
 */
#include "rapi_faults.h"

#include <limits>

namespace platform {
namespace {

// Upper bound for any accepted number, well below int64_t's limit.
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max() / 16;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts only 1 to 18 ASCII digits, so a sign, a blank or an exponent fails. Eighteen nines
// (10^18 - 1) still fit in int64_t, so the loop cannot overflow before the kLargest check. *value
// is left untouched on failure.
bool ParseCount(std::string_view text, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > kLargest) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseRapiFaults(std::string_view text, RapiFaults* faults, std::string* error) {
  *faults = RapiFaults();
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Skips empty items, so a trailing comma or ",," is harmless.
    if (item.empty()) continue;
    const size_t equals = item.find('=');
    const std::string_view name = Trim(item.substr(0, equals));
    const bool has_value = equals != std::string_view::npos;
    int64_t value = 0;
    // The number is checked before the name, so "refuse=x" reports a bad number rather than an
    // unknown fault.
    if (has_value && !ParseCount(Trim(item.substr(equals + 1)), &value)) {
      *error = "bad number in \"" + std::string(item) + "\"";
      return false;
    }
    // Flags must come without "=", and valued items must have one. Otherwise they fall to the
    // unknown-fault branch, so "refuse=1" and "cut-after" both fail.
    if (name == "refuse" && !has_value) {
      faults->refuse = true;
    } else if (name == "nosignal" && !has_value) {
      faults->no_signal = true;
    } else if (name == "init-delay" && has_value) {
      faults->init_delay_ms = value;
    } else if (name == "reset-write" && has_value && value >= 1) {
      faults->reset_writes.push_back(value);
    } else if (name == "cut-after" && has_value) {
      faults->cut_after = value;
    } else if (name == "full-after" && has_value) {
      faults->full_after = value;
    } else {
      *error = "unknown fault \"" + std::string(item) +
               "\" (refuse, nosignal, init-delay=MS, reset-write=N, cut-after=N, full-after=BYTES)";
      return false;
    }
  }
  return true;
}

std::string FormatFaultState(std::string_view spec, const RapiFaultCounters& counters) {
  // For {12, 3, 70000, true} under "cut-after=12" this gives "12 3 70000 1 cut-after=12". The spec
  // goes last, so it may itself hold blanks.
  return std::to_string(counters.calls) + ' ' + std::to_string(counters.writes) + ' ' +
         std::to_string(counters.bytes) + ' ' + (counters.cut ? '1' : '0') + ' ' +
         std::string(spec);
}

RapiFaultCounters ParseFaultState(std::string_view state, std::string_view spec) {
  RapiFaultCounters counters;
  int64_t* numbers[] = {&counters.calls, &counters.writes, &counters.bytes};
  for (int64_t* number : numbers) {
    const size_t blank = state.find(' ');
    // Each of the three numbers must end in a blank and be digits only, so "-1 2 3 0 spec" yields
    // zeros.
    if (blank == std::string_view::npos || !ParseCount(state.substr(0, blank), number)) return {};
    state.remove_prefix(blank + 1);
  }
  // Needs the cut digit plus its blank. "1 2 3 0" leaves only "0" here and fails, while an empty
  // spec still matches "... 1 ".
  if (state.size() < 2 || (state[0] != '0' && state[0] != '1') || state[1] != ' ') return {};
  counters.cut = state[0] == '1';
  if (state.substr(2) != spec) return {};
  return counters;
}

}  // namespace platform
