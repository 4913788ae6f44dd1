// The block memory manager against glibc malloc and mimalloc on the same
// workloads.
//
// Small: interleaved allocate/release of the sizes strings and containers
// ask for (string blocks of 17-1040 bytes, array blocks, tree nodes and
// slabs), with a live set that rises and falls. Temporaries: blocks released
// within a few steps of their allocation. Large: blocks above the arena
// limit. Threads: two threads each running the small workload on one shared
// allocator. After each run the manager must hold at most one arena once the
// thread's cache is given back.
//
// mimalloc replaces malloc in any process that links it, so its side is built
// as a binary of its own (block_memory_bench_mimalloc, KLB_PEER_MIMALLOC);
// bench/run-all puts the three side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/peak_memory.h"
#include "core/block_memory.h"

#ifdef KLB_PEER_MIMALLOC
#include <mimalloc.h>
#endif

namespace {

struct Op {
  bool allocate;
  uint32_t size;
  uint32_t slot;
};

// Temporaries: each block is released within a few steps of its allocation,
// stack-like, as the strings built while reading keys and paths are.
std::vector<Op> MakeTemporariesScript(size_t steps) {
  static const uint32_t kSizes[] = {17, 24, 32, 48, 20, 40, 64, 112, 28, 36};
  std::mt19937 rng(5);
  std::vector<Op> ops;
  std::vector<uint32_t> stack;
  for (size_t i = 0; i < steps; ++i) {
    if (stack.empty() || (stack.size() < 8 && rng() % 2)) {
      const uint32_t slot = static_cast<uint32_t>(stack.size());
      ops.push_back({true, kSizes[rng() % 10], slot});
      stack.push_back(slot);
    } else {
      ops.push_back({false, 0, stack.back()});
      stack.pop_back();
    }
  }
  while (!stack.empty()) {
    ops.push_back({false, 0, stack.back()});
    stack.pop_back();
  }
  return ops;
}

// A fixed script of operations, replayed identically for every allocator.
std::vector<Op> MakeScript(bool large, size_t steps) {
  static const uint32_t kSmallSizes[] = {17,  24,  28,  32,  48,  64,   80, 112,
                                         128, 144, 256, 272, 528, 1040, 96, 40};
  std::mt19937 rng(large ? 11 : 7);
  std::vector<Op> ops;
  ops.reserve(steps);
  std::vector<uint32_t> live;
  std::vector<uint32_t> free_slots;
  uint32_t next_slot = 0;
  const size_t target = large ? 16 : 512;
  for (size_t i = 0; i < steps; ++i) {
    // The live set swings between empty and twice the target.
    const size_t phase = (i / (target * 4)) % 2;
    const bool grow = live.empty() || (phase == 0 ? rng() % 8 < 5 : rng() % 8 < 3);
    if (grow && live.size() < target * 2) {
      uint32_t slot;
      if (!free_slots.empty()) {
        slot = free_slots.back();
        free_slots.pop_back();
      } else {
        slot = next_slot++;
      }
      const uint32_t size = large ? 262121 + rng() % (1 << 20) : kSmallSizes[rng() % 16];
      ops.push_back({true, size, slot});
      live.push_back(slot);
    } else {
      const size_t k = rng() % live.size();
      ops.push_back({false, 0, live[k]});
      free_slots.push_back(live[k]);
      live[k] = live.back();
      live.pop_back();
    }
  }
  for (uint32_t slot : live) ops.push_back({false, 0, slot});
  return ops;
}

uint32_t SlotCount(const std::vector<Op>& ops) {
  uint32_t n = 0;
  for (const Op& op : ops) n = std::max(n, op.slot + 1);
  return n;
}

template <typename Alloc, typename Free>
void ReplayOnce(const std::vector<Op>& ops, std::vector<void*>& slots, Alloc alloc, Free release) {
  for (const Op& op : ops) {
    if (op.allocate) {
      auto* p = static_cast<char*>(alloc(op.size));
      p[0] = 1;  // touch, as a real user would
      slots[op.slot] = p;
    } else {
      release(slots[op.slot]);
    }
  }
}

template <typename Alloc, typename Free>
void Replay(benchmark::State& state, const std::vector<Op>& ops, Alloc alloc, Free release) {
  std::vector<void*> slots(SlotCount(ops));
  for (auto _ : state) {
    ReplayOnce(ops, slots, alloc, release);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ops.size()));
}

// Two threads replay the small script at once, each with its own slots.
template <typename Alloc, typename Free>
void ReplayInThreads(benchmark::State& state, const std::vector<Op>& ops, Alloc alloc,
                     Free release) {
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        std::vector<void*> slots(SlotCount(ops));
        for (int round = 0; round < 4; ++round) ReplayOnce(ops, slots, alloc, release);
      });
    }
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ops.size() * 8));
}

const std::vector<Op>& Small() {
  static const std::vector<Op> ops = MakeScript(false, 200000);
  return ops;
}
const std::vector<Op>& Temporaries() {
  static const std::vector<Op> ops = MakeTemporariesScript(200000);
  return ops;
}
const std::vector<Op>& Large() {
  static const std::vector<Op> ops = MakeScript(true, 2000);
  return ops;
}

// The allocators, each with the same face: Allocate, Release, and After for
// what a side checks once the work is done.
struct BlockMemorySide {
  fw::CBlockMemoryManager m;
  void* Allocate(size_t n) { return m.Allocate(n); }
  void Release(void* p) { m.Release(p); }
  // Fails the run when the manager keeps more than one arena after everything
  // was released, or when its structures disagree.
  void After(benchmark::State& state) {
    m.FlushThreadCache();
    state.counters["arenas_after"] = static_cast<double>(m.ArenaCount());
    if (m.ArenaCount() > 1) state.SkipWithError("more than one arena kept");
    if (!m.CheckIntegrity()) state.SkipWithError("integrity check failed");
  }
};
struct MallocSide {
  void* Allocate(size_t n) { return std::malloc(n); }
  void Release(void* p) { std::free(p); }
  void After(benchmark::State&) {}
};
#ifdef KLB_PEER_MIMALLOC
struct MimallocSide {
  void* Allocate(size_t n) { return mi_malloc(n); }
  void Release(void* p) { mi_free(p); }
  void After(benchmark::State&) {}
};
#endif

// The fastest repetition: the least disturbed by other work on the machine.
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <typename Side>
void RegisterSide(const char* side_name) {
  struct Workload {
    const char* name;
    const std::vector<Op>& (*ops)();
    bool threads;
  };
  static const Workload kWorkloads[] = {{"Small", Small, false},
                                        {"Temporaries", Temporaries, false},
                                        {"Large", Large, false},
                                        {"Threads", Small, true}};
  for (const Workload& w : kWorkloads) {
    const std::string name = std::string("BM_") + w.name + "_" + side_name;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [w, name](benchmark::State& state) {
                                   bench::PeakMemoryScope peak(state, name.c_str());
                                   Side side;
                                   auto allocate = [&side](size_t n) { return side.Allocate(n); };
                                   auto release = [&side](void* p) { side.Release(p); };
                                   if (w.threads) {
                                     ReplayInThreads(state, w.ops(), allocate, release);
                                   } else {
                                     Replay(state, w.ops(), allocate, release);
                                   }
                                   side.After(state);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->ComputeStatistics("min", MinOf);
  }
}

// Prints time ratios of the fastest repetitions after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      double& fastest = fastest_[run.run_name.function_name];
      const double cpu = run.GetAdjustedCPUTime();
      if (fastest == 0 || cpu < fastest) fastest = cpu;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* kind : {"Small", "Temporaries", "Large", "Threads"}) {
      const double mine = fastest_[std::string("BM_") + kind + "_BlockMemory"];
      const double peer = fastest_[std::string("BM_") + kind + "_Malloc"];
      if (mine > 0 && peer > 0) {
        std::printf("%s: block memory manager / malloc CPU time = %.2f (below 1 is faster)\n", kind,
                    mine / peer);
      }
    }
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  // The scripts are made before any side is measured, so no side's peak
  // memory holds them.
  Small();
  Temporaries();
  Large();
#ifndef KLB_PEER_MIMALLOC
  RegisterSide<BlockMemorySide>("BlockMemory");
  RegisterSide<MallocSide>("Malloc");
#else
  RegisterSide<MimallocSide>("Mimalloc");
#endif
  bench::Initialize(&argc, argv, 5);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
