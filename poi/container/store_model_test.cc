#include "poi/container/store_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "poi/container/test_support.h"

namespace poi {
namespace {

using StoreModelTest = testing::TempFolderTest;

// A short run; the fuzz target poi_model_fuzz runs the same model for long.
TEST_F(StoreModelTest, TheStoreAgreesWithAModelOfItsStreamsUnderRandomOperations) {
  // Runs are short (store_model.h), so many of them.
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(1500);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(testing::RunStoreModel(Path("model.ppi"), bytes.data(), bytes.size()), "")
        << "seed " << seed;
  }
}

}  // namespace
}  // namespace poi
