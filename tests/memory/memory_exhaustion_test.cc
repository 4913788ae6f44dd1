#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/device_process.h"
#include "platform/test_device.h"

#if defined(__SANITIZE_ADDRESS__)
#define KLB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLB_ADDRESS_SANITIZER 1
#endif
#endif

namespace platform {
namespace {

// Running out of memory anywhere ends a device program with exit code 1
// through its error entry, never with an abort.
TEST(MemoryExhaustion, EndsADeviceProgramWithStatusOne) {
#ifdef KLB_ADDRESS_SANITIZER
  // The sanitizer's allocator serves the C++ heap in place of the budgeted
  // one, so no budget can run out here; the release build checks it.
  GTEST_SKIP() << "the C++ heap is the sanitizer's";
#endif
  setenv("CEDEV_BIN", KLB_TEST_BIN_DIR, 1);
  TestDevice td("[system]\nmemory = 4M\n[programs]\nhog.exe = @memory_hog\n");
  td.Write("root/hog.exe", "");
  for (const char16_t* how : {u"heap", u"huge", u"blocks"}) {
    Result<std::unique_ptr<DeviceProcess>> process =
        StartDeviceProgram(td.device(), u"\\hog.exe", how);
    ASSERT_TRUE(process.ok()) << process.status().ToString();
    EXPECT_EQ((*process)->Wait(), 1) << std::string(how, how + 4);
  }
  EXPECT_EQ(td.Log(),
            "start\t\\hog.exe\theap\nexit\t\\hog.exe\t1\n"
            "start\t\\hog.exe\thuge\nexit\t\\hog.exe\t1\n"
            "start\t\\hog.exe\tblocks\nexit\t\\hog.exe\t1\n");
}

}  // namespace
}  // namespace platform
