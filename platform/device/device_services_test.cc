/*
 * Tests the device services against a fixed host clock and a test device whose configuration names
 * two cards and refuses volume requests for one of them. The cases cover the clock offset,
 * failures of the device's own files, card volumes, kernel requests, named events, library loading
 * and the top-level window table. Most cases end by comparing the whole device log, which pins
 * down what each call records and what it must not.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/device.h"
#include "platform/device_files.h"
#include "platform/device_library.h"
#include "platform/test_device.h"
#include "platform/window_table.h"

namespace platform {
namespace {

// A fixed host time makes GetLocalTime predictable. SetUp installs it and TearDown removes it so
// it does not reach other tests.
int64_t FixedClock() { return 1700000000000; /* 2023-11-14 22:13:20 */ }

class DeviceServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHostClockForTesting(&FixedClock); }
  void TearDown() override { SetHostClockForTesting(nullptr); }
  Device& dev() { return td_.device(); }
  // "SD = refuse" under [volume] makes every Control call on the SD card answer false.
  TestDevice td_{
      "[cards]\nStorage Card = cards/Storage Card\nSD = cards/SD\n[volume]\nSD = refuse\n"};
};

TEST_F(DeviceServicesTest, TheClockIsAnOffsetFromTheHostClock) {
  LocalTime t = dev().GetLocalTime();
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.day_of_week, 2);  // a Tuesday
  EXPECT_EQ(t.hour, 22);
  // The day of week is given as 0 here. The read after it expects 4, so the stored value does not
  // carry over and the day is computed on reading.
  LocalTime set = {2024, 2, 0, 29, 8, 30, 0, 0};
  ASSERT_TRUE(dev().SetLocalTime(set));
  t = dev().GetLocalTime();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.day_of_week, 4);
  EXPECT_EQ(t.minute, 30);
  EXPECT_FALSE(dev().SetLocalTime({2023, 2, 0, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(dev().SetLocalTime({2023, 13, 0, 1, 0, 0, 0, 0}));
  // The two refused sets logged nothing, so only one clock line appears.
  EXPECT_EQ(td_.Log(), "clock\t2024-02-29 08:30:00\n");
}

// The device's own files fail: every change says so, keeps the old content,
// and logs nothing it did not keep.
TEST_F(DeviceServicesTest, FailuresOfTheDevicesOwnFilesAreReported) {
  FailingDeviceFiles files;
  // The device's file layer is swapped for one that can fail on request. It is put back at the end
  // of the test.
  dev().SetFiles(&files);
  ASSERT_TRUE(dev().SetWaveVolume(0x11111111));
  ASSERT_TRUE(dev().registry().CreateKey(RegistryRoot::kLocalMachine, u"Software\\Kept").ok());
  const std::string state = td_.Read("state.ini");
  const std::string registry = td_.Read("registry.reg");
  const std::string log = td_.Log();

  files.FailAfter(0, ENOSPC, "state.ini");
  EXPECT_FALSE(dev().SetWaveVolume(0x22222222));
  EXPECT_FALSE(dev().SetLocalTime({2024, 2, 0, 29, 8, 30, 0, 0}));
  files.FailAfter(0, EIO, "registry.reg");
  const Status set = dev().registry().SetValue(RegistryRoot::kLocalMachine, u"Software\\Kept", u"x",
                                               RegistryValue::Dword(1));
  // EIO surfaces as kIoError, and the message names the file that failed.
  EXPECT_EQ(set.code(), StatusCode::kIoError);
  EXPECT_NE(set.message().find("registry.reg"), std::string::npos) << set.ToString();
  EXPECT_EQ(td_.Read("state.ini"), state);
  EXPECT_EQ(td_.Read("registry.reg"), registry);
  EXPECT_EQ(td_.Log(), log);
  files.FailAfter(0, ENOSPC, "device.log");
  // Log reports its own failure, so a lost line is not silent.
  EXPECT_FALSE(dev().Log({"event", "lost"}));

  // Each operation failing in turn: whatever fails is reported, and the
  // files hold the old content or the new, never a part.
  for (int n = 0; n < 6; ++n) {
    files.FailAfter(n, EIO);
    const bool volume = dev().SetWaveVolume(0x33333333);
    const bool value = dev()
                           .registry()
                           .SetValue(RegistryRoot::kLocalMachine, u"Software\\Kept", u"n",
                                     RegistryValue::Dword(static_cast<uint32_t>(n)))
                           .ok();
    files.FailAfter(-1, 0);
    // A call's result must match what a fresh read finds: true exactly when the new value was
    // kept.
    EXPECT_EQ(volume, dev().WaveVolume() == 0x33333333u) << n;
    const Result<RegistryValue> stored =
        dev().registry().GetValue(RegistryRoot::kLocalMachine, u"Software\\Kept", u"n");
    EXPECT_EQ(value, stored.ok() && *stored == RegistryValue::Dword(static_cast<uint32_t>(n))) << n;
    // Restoring the old volume makes the next round's write a real change.
    EXPECT_TRUE(dev().SetWaveVolume(0x11111111));
  }
  dev().SetFiles(&HostDeviceFiles());
}

TEST_F(DeviceServicesTest, VolumesAnswerByTheDriverAndCardsThatAreGoneRefuse) {
  // The card is named in another case and with "VOL:", yet the log below shows the configured
  // spelling.
  auto card = dev().OpenVolume(u"\\storage card\\VOL:");
  ASSERT_TRUE(card.ok()) << card.status().ToString();
  EXPECT_TRUE((*card)->Control(0x00070220));
  // SD's folder does not exist.
  EXPECT_EQ(dev().OpenVolume(u"\\SD\\Vol:").status().code(), StatusCode::kPathNotFound);
  td_.Write("cards/SD/x", "");
  auto sd = dev().OpenVolume(u"\\SD\\Vol:");
  ASSERT_TRUE(sd.ok()) << sd.status().ToString();
  EXPECT_FALSE((*sd)->Control(0x00070220));
  // A path on the card that is not its volume does not open. Opening logs nothing, so only the two
  // Control calls appear in the log.
  EXPECT_FALSE(dev().OpenVolume(u"\\Storage Card\\x").ok());
  EXPECT_EQ(td_.Log(),
            "ioctl\t\\Storage Card\\Vol:\t0x00070220\t1\nioctl\t\\SD\\Vol:\t0x00070220\t0\n");
}

TEST_F(DeviceServicesTest, KernelRequestsAndVolumeChangesAreLogged) {
  EXPECT_TRUE(dev().KernelIoControl(kKernelReboot));
  EXPECT_FALSE(dev().KernelIoControl(0x01010001));
  // A fresh device has no stored volume and reports the default.
  EXPECT_EQ(dev().WaveVolume(), 0xFFFFFFFFu);
  dev().SetWaveVolume(0x80008000);
  EXPECT_EQ(dev().WaveVolume(), 0x80008000u);
  EXPECT_EQ(td_.Log(), "reboot\nkernel\t0x01010001\nvolume\t0x80008000\n");
}

TEST_F(DeviceServicesTest, NamedEventsAreSharedByNameAndAutoResetOnWait) {
  auto a = dev().OpenEvent(u"BackLightChangeEvent", false, false);
  // Both names fold to one key, so a and b are the same event, which stays auto-reset and
  // initially clear.
  auto b = dev().OpenEvent(u"backlightchangeevent", true, true);  // flags of the first stay
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a->Wait(0));
  std::thread setter([&] { b->Set(); });
  // Blocks until the other thread's Set. The auto-reset then clears the signal, so the next poll
  // fails.
  EXPECT_TRUE(a->Wait(-1));
  setter.join();
  EXPECT_FALSE(a->Wait(0));
  // The unnamed event is manual-reset and starts signalled, so repeated waits keep succeeding and
  // nothing is logged for it.
  auto manual = dev().OpenEvent(u"", true, true);
  EXPECT_TRUE(manual->Wait(0));
  EXPECT_TRUE(manual->Wait(0));
  EXPECT_EQ(td_.Log(), "event\tBackLightChangeEvent\tset\n");
}

TEST_F(DeviceServicesTest, TheSampleLibraryLoadsByBareNameAndLogsItsCalls) {
  // The sequence is a missing file, then a file this host cannot load, then a real library copied
  // from KLB_EXTERNAPI_PATH. The bare name is found in \Windows whatever its case.
  EXPECT_EQ(LoadDeviceLibrary(dev(), u"EXTERNAPI.DLL").status().code(), StatusCode::kNotFound);
  td_.Write("root/Windows/EXTERNAPI.DLL", "MZ not for this host");
  EXPECT_EQ(LoadDeviceLibrary(dev(), u"EXTERNAPI.DLL").status().code(), StatusCode::kAccessDenied);
  ASSERT_EQ(CopyHostFile(KLB_EXTERNAPI_PATH, td_.Host("root/Windows/EXTERNAPI.DLL"), false),
            FsStatus::kOk);
  // The receiver value set here is what ConnectRdsDevice returns, logged in decimal as 257.
  td_.Write("device.ini", "[externapi]\nreceiver = 0x101\n");
  auto loaded = LoadDeviceLibrary(dev(), u"ExternAPI.dll");
  ASSERT_TRUE(loaded.ok()) << loaded.status().ToString();
  std::unique_ptr<DeviceLibrary>& library = *loaded;
  auto connect = reinterpret_cast<uint32_t (*)()>(library->Find("ConnectRdsDevice"));
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect(), 0x101u);
  EXPECT_EQ(library->Find("NoSuchFunction"), nullptr);
  auto splash =
      reinterpret_cast<int32_t (*)(const char16_t*, int32_t)>(library->Find("UpdateSplashScreen"));
  ASSERT_NE(splash, nullptr);
  splash(u"\\Storage Card\\Kelbrin\\PNDUserSplashScreen.bmp", 0);
  EXPECT_EQ(td_.Log(),
            "externapi\tConnectRdsDevice\t257\n"
            "externapi\tUpdateSplashScreen\t\\Storage Card\\Kelbrin\\PNDUserSplashScreen.bmp\t0\n");
}

TEST_F(DeviceServicesTest, WindowsAreFoundByClassWhileTheirOwnerLives) {
  TopLevelWindow found;
  EXPECT_FALSE(FindTopLevelWindow(dev(), u"SWApplicationWindow", &found));
  auto nav = RegisterTopLevelWindow(dev(), u"SWApplicationWindow", u"Nuvexa");
  auto other = RegisterTopLevelWindow(dev(), u"Other", u"");
  ASSERT_TRUE(nav && other);
  ASSERT_TRUE(FindTopLevelWindow(dev(), u"swapplicationwindow", &found));
  EXPECT_EQ(found.title, u"Nuvexa");
  EXPECT_EQ(found.id, nav->window().id);
  // A foreground request is taken once. A second take finds none.
  EXPECT_FALSE(nav->TakeForegroundRequest());
  EXPECT_TRUE(RequestForeground(dev(), found));
  EXPECT_TRUE(nav->TakeForegroundRequest());
  EXPECT_FALSE(nav->TakeForegroundRequest());
  // Releasing the registration handle removes the window from lookups.
  nav.reset();
  EXPECT_FALSE(FindTopLevelWindow(dev(), u"SWApplicationWindow", &found));
  EXPECT_EQ(td_.Log(), "foreground\tSWApplicationWindow\tNuvexa\n");
}

TEST_F(DeviceServicesTest, AnEntryWhoseOwnerDiedIsDropped) {
  // An entry file that nobody holds: its process ended without unregistering.
  td_.Write("run/windows/0000000001-000001.window", "1 SWApplicationWindow\nold\n");
  TopLevelWindow found;
  EXPECT_FALSE(FindTopLevelWindow(dev(), u"SWApplicationWindow", &found));
  // The lookup deletes the stale entry instead of only skipping it.
  EXPECT_FALSE(PathExists(td_.Host("run/windows/0000000001-000001.window")));
}

}  // namespace
}  // namespace platform
