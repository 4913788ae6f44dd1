/*
 * Runs volctl.exe on a simulated device and checks its exit status and the exact device log of
 * start, ioctl and exit records. Each test builds an ini, hands it to RunVolctl, and compares both
 * results.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/device_process.h"
#include "platform/test_device.h"

namespace platform {
namespace {

// Runs \Windows\volctl.exe on a device with `ini` and returns the host exit
// status as cedev passes it on, with the device log.
int RunVolctl(const std::string& ini, std::string* log) {
  setenv("CEDEV_BIN", KLB_BIN_DIR, 1);
  // The programs section is appended after the caller's ini, mapping volctl.exe to @volctl.
  TestDevice td((ini + "[programs]\nvolctl.exe = @volctl\n").c_str());
  td.Write("root/Windows/volctl.exe", "");
  Result<std::unique_ptr<DeviceProcess>> process =
      StartDeviceProgram(td.device(), u"\\Windows\\volctl.exe", u"");
  EXPECT_TRUE(process.ok()) << process.status().ToString();
  // Only the low byte is kept, so the program's exit of -1 reads as 255; -1 here means the start
  // failed.
  const int status = process.ok() ? (*process)->Wait() & 0xFF : -1;
  *log = td.Log();
  return status;
}

TEST(Volctl, ExitsZeroWhenTheCardsVolumeAcceptsTheRequest) {
  std::string log;
  EXPECT_EQ(RunVolctl("[cards]\nStorage Card = cards/Storage Card\n", &log), 0);
  EXPECT_EQ(log,
            "start\t\\Windows\\volctl.exe\t\n"
            "ioctl\t\\Storage Card\\Vol:\t0x00070220\t1\n"
            "exit\t\\Windows\\volctl.exe\t0\n");
}

TEST(Volctl, ExitsMinusOneWhenTheDriverRefuses) {
  std::string log;
  // With this volume entry the logged ioctl result is 0 instead of 1, and the program exits -1.
  EXPECT_EQ(
      RunVolctl("[cards]\nStorage Card = cards/Storage Card\n[volume]\nStorage Card = 0x1\n", &log),
      255);
  EXPECT_EQ(log,
            "start\t\\Windows\\volctl.exe\t\n"
            "ioctl\t\\Storage Card\\Vol:\t0x00070220\t0\n"
            "exit\t\\Windows\\volctl.exe\t-1\n");
}

TEST(Volctl, ExitsMinusOneWithoutACardAndDoesNothingElse) {
  std::string log;
  // With an empty cards section no ioctl is logged at all.
  EXPECT_EQ(RunVolctl("[cards]\n", &log), 255);
  EXPECT_EQ(log, "start\t\\Windows\\volctl.exe\t\nexit\t\\Windows\\volctl.exe\t-1\n");
}

}  // namespace
}  // namespace platform
