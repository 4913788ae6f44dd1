// Filling one folder of an emulated device with new files. Every new name
// is first looked up without regard to case (a file of another case is the
// same file), so the cost of looking up a name that is not there decides
// whether the time grows with the number of files or with its square.
//
//   BM_CreateFilesInOneFolder/N/FOLDER   N files through Device::Open; the
//       folder made by the device (FOLDER 0), by the host long before (1),
//       or by the host just before the first file (2)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/test_device.h"
#include "platform/unicode.h"

namespace {

void BM_CreateFilesInOneFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const int folder = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto td = std::make_unique<platform::TestDevice>();
    if (folder == 0) {
      td->device().CreateDirectory(u"\\Data");
    } else {
      platform::MakeDirectory(td->Host("root/Data"));
      if (folder == 1) usleep(100000);
    }
    state.ResumeTiming();
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "\\data\\File%05d.bin", i);
      const auto file = td->device().Open(platform::Utf8ToUtf16(name),
                                          {true, platform::Disposition::kCreateNew, true});
      if (!file.ok()) {
        state.SkipWithError("cannot create a file");
        break;
      }
    }
    state.PauseTiming();
    td.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_CreateFilesInOneFolder)
    ->ArgsProduct({{2000, 8000, 60000}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
