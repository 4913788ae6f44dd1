// The block store against its model in memory, with the operations the
// fuzzer's bytes choose; any disagreement ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "poi/container/store_model.h"
#include "poi_fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure =
      poi::testing::RunStoreModel(poi::fuzz::FuzzFolder() + "/model.ppi", data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "the store disagrees with its model: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
