/*
 * Tests model detection on a configurable test device. Each case writes a system section and the
 * probe's receiver result, may install one of two device library builds, and reads back the model
 * and the log of library calls. Releasing the instance before and after each query makes every
 * case detect afresh.
 */
#include "device/device_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_device.h"

namespace fw {
namespace {

enum Library { kNone, kFull, kWithoutClose };

struct Detected {
  int32_t model;
  std::string log;
};

// The library, when asked for, is copied to root/Windows/EXTERNAPI.DLL in the device's host tree
// before the device is installed.
Detected Detect(const std::string& system, Library library, int receiver) {
  platform::TestDevice td(
      ("[system]\n" + system + "\n[externapi]\nreceiver = " + std::to_string(receiver) + "\n")
          .c_str());
  if (library != kNone) {
    EXPECT_TRUE(platform::MakeDirectories(td.Host("root/Windows")).ok());
    EXPECT_EQ(platform::CopyHostFile(
                  library == kFull ? KLB_EXTERNAPI_PATH : KLB_EXTERNAPI_WITHOUT_CLOSE_PATH,
                  td.Host("root/Windows/EXTERNAPI.DLL"), false),
              platform::FsStatus::kOk);
  }
  platform::InstallDevice(&td.device());
  ReleaseDeviceInformation();
  const int32_t model = DeviceModelNumber();
  ReleaseDeviceInformation();
  // Uninstalling the device keeps later tests from seeing it.
  platform::InstallDevice(nullptr);
  return {model, td.Log()};
}

TEST(DeviceInfo, TheModelTableWithAndWithoutTheDeviceLibrary) {
  const std::string ce5 = "platform = WinCE\nversion = 5.0\n";
  const struct {
    std::string system;
    Library library;
    int receiver;
    int32_t model;
  } cases[] = {
      {"oem = KM42\n" + ce5, kFull, 1, 5},
      {"oem = KM42\n" + ce5, kNone, 1, 1},
      {"oem = KM42\n" + ce5, kFull, 0, 4},
      {"oem = KM42\n" + ce5, kFull, 0x100, 4},  // only the low byte tells
      {"oem = Orvanta Unit K3\nplatform = WinCENET\nversion = 5.0\n", kFull, 1, 5},
      {"oem = Orvanta Unit K3\nplatform = WinCE\nversion = 4.2\n", kFull, 1, 3},
      {"oem = Orvanta Unit K3\nplatform = WinCE\nversion = 4.2\n", kFull, 0, 2},
      {"oem = Orvanta Unit K3\nplatform = PocketPC\nversion = 5.0\n", kFull, 0, 2},
      {"oem = KM42\n" + ce5, kWithoutClose, 1, 5},
      {"oem = KM42\nversion = 4.2\n", kWithoutClose, 1, 3},
      {"oem = Orvanta Unit K1\n", kFull, 1, 6},
      {"oem = Orvanta Unit K2\n", kNone, 0, 7},
      {"oem = orvanta unit k1\n", kFull, 1, 0},
      {"oem = km42\n" + ce5, kFull, 1, 0},
      {"oem = Something Else\n", kFull, 1, 0},
  };
  // OEM names match case-sensitively, so lower-case spellings give 0. A missing library gives 1
  // for the two probing names, while K1 and K2 need no library.
  for (const auto& c : cases) {
    EXPECT_EQ(Detect(c.system, c.library, c.receiver).model, c.model)
        << c.system << " library " << c.library << " receiver " << c.receiver;
  }
}

TEST(DeviceInfo, TheProbeIsClosedOnlyAfterFindingAReceiver) {
  const std::string km42 = "oem = KM42\nplatform = WinCE\nversion = 5.0\n";
  // The log lists each library call, with the probe's result after ConnectRdsDevice.
  EXPECT_EQ(Detect(km42, kFull, 1).log,
            "externapi\tConnectRdsDevice\t1\nexternapi\tCloseRdsDevice\n");
  EXPECT_EQ(Detect(km42, kFull, 0).log, "externapi\tConnectRdsDevice\t0\n");
  EXPECT_EQ(Detect(km42, kWithoutClose, 1).log, "externapi\tConnectRdsDevice\t1\n");
  // The K1 name never loads the library, so nothing is logged.
  EXPECT_EQ(Detect("oem = Orvanta Unit K1\n", kFull, 1).log, "");
}

TEST(DeviceInfo, DetectionRunsOnceUntilReleased) {
  platform::TestDevice td("[system]\noem = KM42\n[externapi]\nreceiver = 0\n");
  ASSERT_TRUE(platform::MakeDirectories(td.Host("root/Windows")).ok());
  ASSERT_EQ(
      platform::CopyHostFile(KLB_EXTERNAPI_PATH, td.Host("root/Windows/EXTERNAPI.DLL"), false),
      platform::FsStatus::kOk);
  platform::InstallDevice(&td.device());
  ReleaseDeviceInformation();
  EXPECT_EQ(DeviceModelNumber(), 4);
  // The second query reuses the instance, so the log shows one probe; after the release a third
  // query probes again.
  EXPECT_EQ(DeviceModelNumber(), 4);
  EXPECT_EQ(CDeviceInfo::Instance()->OemName().View(), "KM42");
  EXPECT_TRUE(CDeviceInfo::Instance()->Ce5GenericPlatform());
  EXPECT_EQ(td.Log(), "externapi\tConnectRdsDevice\t0\n");
  ReleaseDeviceInformation();
  EXPECT_EQ(DeviceModelNumber(), 4);
  EXPECT_EQ(td.Log(), "externapi\tConnectRdsDevice\t0\nexternapi\tConnectRdsDevice\t0\n");
  ReleaseDeviceInformation();
  platform::InstallDevice(nullptr);
}

TEST(DeviceInfo, WithoutADeviceTheModelIsUnknown) {
  ReleaseDeviceInformation();
  // With no device installed, Detect returns at once and the defaults stay.
  EXPECT_EQ(DeviceModelNumber(), 0);
  EXPECT_EQ(CDeviceInfo::Instance()->OemName().View(), "UNKOWN");
  ReleaseDeviceInformation();
}

}  // namespace
}  // namespace fw
