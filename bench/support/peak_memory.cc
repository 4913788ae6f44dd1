/*
 * Reads the peak and current resident sizes from /proc/self/status and resets the peak through
 * /proc/self/clear_refs. PeakMemoryScope stores one starting resident size per benchmark name for
 * the whole process, and its destructor reports the peak above that start. Initialize adds a
 * default repetitions flag before the library parses the arguments.
 */
#include "bench/peak_memory.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {
namespace {

// Matches only a line whose name is followed directly by a colon, so a longer name sharing the
// prefix is skipped; gives 0 if the file won't open or the field is absent.
long StatusFieldKib(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kib = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      std::sscanf(line + n + 1, "%ld", &kib);
      break;
    }
  }
  std::fclose(f);
  return kib;
}

}  // namespace

bool ResetPeakMemory() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

long PeakMemoryKib() { return StatusFieldKib("VmHWM"); }
long ResidentMemoryKib() { return StatusFieldKib("VmRSS"); }

PeakMemoryScope::PeakMemoryScope(benchmark::State& state, const char* name) : state_(state) {
  static std::map<std::string, long> started;
  // try_emplace inserts only for a new name, so the reset and the starting size happen on that
  // name's first call alone.
  auto [at, first] = started.try_emplace(name, 0);
  if (first) {
    ResetPeakMemory();
    at->second = ResidentMemoryKib();
  }
  start_kib_ = at->second;
}

PeakMemoryScope::~PeakMemoryScope() {
  const long peak = PeakMemoryKib() - start_kib_;
  // Clamped at zero, since an unknown peak reads as 0 and would otherwise give a negative figure.
  state_.counters["peak_KiB"] = benchmark::Counter(static_cast<double>(peak > 0 ? peak : 0));
}

void Initialize(int* argc, char** argv, int repetitions) {
  bool given = false;
  for (int i = 1; i < *argc; ++i)
    given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (given) {
    benchmark::Initialize(argc, argv);
    return;
  }
  // The flag goes first; argv keeps its own order after it.
  static std::string flag;
  static std::vector<char*> args;
  flag = "--benchmark_repetitions=" + std::to_string(repetitions);
  args.assign(argv, argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  // One more for the inserted flag; the trailing nullptr is not counted.
  int count = *argc + 1;
  benchmark::Initialize(&count, args.data());
  // Whatever benchmark::Initialize left unparsed goes back to the caller.
  for (int i = 0; i < count; ++i) argv[i] = args[i];
  *argc = count;
}

}  // namespace bench
