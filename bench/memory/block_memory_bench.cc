// The block memory manager against glibc malloc on the same workloads.
//
// Small: interleaved allocate/release of the sizes strings and containers
// ask for (string blocks of 17-1040 bytes, array blocks, tree nodes and
// slabs), with a live set that rises and falls. Large: blocks above the
// arena limit. After each run the manager must hold at most one arena.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/block_memory.h"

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

// A fixed script of operations, replayed identically for both allocators.
std::vector<Op> MakeScript(bool large, size_t steps) {
  static const uint32_t kSmallSizes[] = {17, 24, 28, 32, 48, 64, 80, 112, 128, 144, 256, 272, 528, 1040, 96, 40};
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
void Replay(benchmark::State& state, const std::vector<Op>& ops, Alloc alloc, Free release) {
  std::vector<void*> slots(SlotCount(ops));
  for (auto _ : state) {
    for (const Op& op : ops) {
      if (op.allocate) {
        auto* p = static_cast<char*>(alloc(op.size));
        p[0] = 1;  // touch, as a real user would
        slots[op.slot] = p;
      } else {
        release(slots[op.slot]);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ops.size()));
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

void BM_Small_BlockMemory(benchmark::State& state) {
  fw::CBlockMemoryManager m;
  Replay(state, Small(), [&m](size_t n) { return m.Allocate(n); }, [&m](void* p) { m.Release(p); });
  state.counters["arenas_after"] = static_cast<double>(m.ArenaCount());
  if (m.ArenaCount() > 1 || !m.CheckIntegrity()) state.SkipWithError("more than one arena kept");
}
void BM_Small_Malloc(benchmark::State& state) {
  Replay(state, Small(), [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
void BM_Temporaries_BlockMemory(benchmark::State& state) {
  fw::CBlockMemoryManager m;
  Replay(state, Temporaries(), [&m](size_t n) { return m.Allocate(n); }, [&m](void* p) { m.Release(p); });
}
void BM_Temporaries_Malloc(benchmark::State& state) {
  Replay(state, Temporaries(), [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
void BM_Large_BlockMemory(benchmark::State& state) {
  fw::CBlockMemoryManager m;
  Replay(state, Large(), [&m](size_t n) { return m.Allocate(n); }, [&m](void* p) { m.Release(p); });
  state.counters["arenas_after"] = static_cast<double>(m.ArenaCount());
}
void BM_Large_Malloc(benchmark::State& state) {
  Replay(state, Large(), [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

BENCHMARK(BM_Small_BlockMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Small_Malloc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Temporaries_BlockMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Temporaries_Malloc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Large_BlockMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Large_Malloc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints manager/malloc ratios of the medians after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* kind : {"Small", "Temporaries", "Large"}) {
      const double mine = medians_[std::string("BM_") + kind + "_BlockMemory"];
      const double peer = medians_[std::string("BM_") + kind + "_Malloc"];
      if (mine > 0 && peer > 0) {
        std::printf("%s blocks: block memory manager / malloc time = %.2f (below 1 is faster)\n", kind, mine / peer);
      }
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
