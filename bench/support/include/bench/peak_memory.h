// Peak memory beside time, for every benchmark.
//
// The kernel keeps the high-water mark of a process's resident set (VmHWM in
// /proc/self/status) and lowers it to the current resident size when 5 is
// written to /proc/self/clear_refs. A benchmark resets it before the code it
// measures and reads it afterwards; the difference from what was resident at
// the start is the memory that code brought in at its peak (heap, mapped
// files, page caches alike), whatever allocator it uses.
//
// Within one process, memory an earlier benchmark left with an allocator can
// be reused without showing up; bench/run-all therefore runs every measured
// side in a fresh process.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Lowers the high-water mark to the current resident size. False when the
// kernel does not allow it (the mark then counts from process start).
bool ResetPeakMemory();
// The high-water mark and the current resident size, in KiB (0 if unknown).
long PeakMemoryKib();
long ResidentMemoryKib();

// Sets the counter "peak_KiB" of `state` when it goes out of scope: the
// high-water mark above the resident size when the benchmark named `name`
// first started. The mark is reset only then, so the figure covers every call
// of that benchmark (iteration estimate and repetitions alike): allocators
// keep memory between calls, and a later call alone would show none. Put it
// first in a benchmark function, before the set-up of the measured side:
//   bench::PeakMemoryScope peak(state, __func__);
class PeakMemoryScope {
 public:
  PeakMemoryScope(benchmark::State& state, const char* name);
  ~PeakMemoryScope();
  PeakMemoryScope(const PeakMemoryScope&) = delete;
  PeakMemoryScope& operator=(const PeakMemoryScope&) = delete;

 private:
  benchmark::State& state_;
  long start_kib_;
};

// benchmark::Initialize with `repetitions` as the default of
// --benchmark_repetitions (a flag given on the command line wins).
void Initialize(int* argc, char** argv, int repetitions);

}  // namespace bench
