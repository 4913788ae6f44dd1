// Drawing speed: the full-screen fill against memset of the same bytes, and
// the cost of a whole wizard page. Prints the fill / memset ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/peak_memory.h"
#include "graphics/builtin_banks.h"
#include "graphics/font.h"
#include "page.h"

namespace fw::bench {
namespace {

void BM_FillScreen(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  Colour colour = 0x1234;
  // The colour changes each iteration, so no fill repeats the last one.
  for (auto _ : state) {
    canvas->FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour++);
    benchmark::DoNotOptimize(canvas->Surface()->Pixels());
    benchmark::ClobberMemory();
  }
  // Two bytes per pixel.
  state.SetBytesProcessed(state.iterations() * kScreenWidth * kScreenHeight * 2);
}
BENCHMARK(BM_FillScreen);

void BM_MemsetScreen(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  int value = 0x12;
  for (auto _ : state) {
    // memset uses only the low byte of `value`, so it wraps after 256 iterations; the byte count
    // is that of the fill.
    std::memset(canvas->Surface()->Pixels(), value++, size_t(kScreenWidth) * kScreenHeight * 2);
    benchmark::DoNotOptimize(canvas->Surface()->Pixels());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenWidth * kScreenHeight * 2);
}
BENCHMARK(BM_MemsetScreen);

// A fill that does not span whole rows: 478 pixels a row from an odd column.
void BM_FillInset(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  Colour colour = 0x1234;
  for (auto _ : state) {
    // Columns 1 to kScreenWidth-2, so every row starts and ends inside the surface; the bytes
    // below count kScreenWidth-2 columns.
    canvas->FillRect(1, 0, kScreenWidth - 2, kScreenHeight - 1, colour++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kScreenWidth - 2) * kScreenHeight * 2);
}
BENCHMARK(BM_FillInset);

void BM_DrawPage(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  for (auto _ : state) {
    DrawPage(*canvas);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawPage);

void BM_DrawSplash(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  for (auto _ : state) {
    // Image 42 of the built-in banks drawn at the top left corner.
    canvas->DrawImage(ImageByNumber(42, false), 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSplash);

void BM_TextLine(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  const CBitmapFont font = FontByNumber(0, false);
  for (auto _ : state) {
    DrawText(*canvas, font, "Choose whether the navigation speaks to you,", 16, 44, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextLine);

void BM_LineDiagonal(benchmark::State& state) {
  ::bench::PeakMemoryScope peak(state, __func__);
  CRef<CCanvas> canvas = CCanvas::Create(kScreenWidth, kScreenHeight);
  // A clip of columns 100 to 379 and rows 50 to 221.
  canvas->SetClip({100, 50, 379, 221});
  for (auto _ : state) {
    // The end points lie far outside the clip and the screen, so most of the line must be clipped
    // away.
    canvas->Line(-1000, -700, 1479, 971, 0xFFFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineDiagonal);

// Keeps each benchmark's time per iteration to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Stores each run's adjusted processor time by name; a later run with the same name replaces
    // it. Then prints the table as usual.
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // The ratio is printed only when both benchmarks ran, for instance not removed by a filter,
    // and memset took measurable time.
    const auto fill = times_.find("BM_FillScreen"), memset = times_.find("BM_MemsetScreen");
    if (fill != times_.end() && memset != times_.end() && memset->second > 0) {
      std::printf("\nfull-screen fill / memset of the same %d bytes: %.2f\n",
                  kScreenWidth * kScreenHeight * 2, fill->second / memset->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace fw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fw::bench::RatioReporter reporter;
  // Runs the benchmarks through RatioReporter, which prints the fill-to-memset ratio after the
  // table.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
