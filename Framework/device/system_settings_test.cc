/*
 * Tests the settings functions against a test device that each test installs, with the host clock
 * fixed by FixedClock. The checks read the device's registry values, its event log and the files
 * it keeps. TearDown removes the device and the clock and drops the kept speech answer, so no test
 * sees state left by another.
 */
#include "device/system_settings.h"

#include <gtest/gtest.h>

#include "device/device_library.h"
#include "platform/test_device.h"

namespace fw {
namespace {

int64_t FixedClock() { return 1700000000000; }  // 2023-11-14 22:13:20

class SystemSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device goes in first, so that every call the test makes reaches the test device and not
    // the host.
    platform::InstallDevice(&td_.device());
    platform::SetHostClockForTesting(&FixedClock);
  }
  void TearDown() override {
    platform::InstallDevice(nullptr);
    platform::SetHostClockForTesting(nullptr);
    // The speech answer is a file-level global, so it would otherwise carry over into the next
    // test.
    ForgetSpeechFolderAnswer();
  }
  uint32_t Level(const char16_t* name) {
    // 0xFFFF stands for "no value" here and can never be a real level, because levels run only
    // from 0 to 22.
    uint32_t level = 0xFFFF;
    if (auto v = td_.device().registry().GetValue(platform::RegistryRoot::kCurrentUser,
                                                  u"ControlPanel\\Backlight", name);
        v.ok()) {
      v->AsDword(&level);
    }
    return level;
  }
  platform::TestDevice td_;
  // Declared after `td_`, so it is built from a device that already exists and is destroyed before
  // that device.
  platform::ScopedFileSystem fs_{td_.device()};
};

TEST_F(SystemSettingsTest, BacklightLevelsGoToBothValuesAndSignalTheEvent) {
  for (const auto& [percent, level] :
       {std::pair{100, 9u}, {50, 4u}, {11, 0u}, {356, 9u}, {0, 0u}}) {
    SetBacklight(percent);
    EXPECT_EQ(Level(u"ACBacklightLuminanceLevel"), level) << percent;
    EXPECT_EQ(Level(u"BacklightLuminanceLevel"), level) << percent;
  }
  std::string expected;
  // SetBacklight signals the event once per call, so five calls must leave exactly five log lines.
  for (int i = 0; i < 5; ++i) expected += "event\tBackLightChangeEvent\tset\n";
  EXPECT_EQ(td_.Log(), expected);
}

TEST_F(SystemSettingsTest, ABacklightKeyThatCannotOpenChangesAndSignalsNothing) {
  // An unreadable registry file makes CreateKey fail. The test then expects no event in the log
  // and the file left exactly as written.
  td_.Write("registry.reg", "not a registry\n");
  SetBacklight(100);
  EXPECT_EQ(td_.Log(), "");
  EXPECT_EQ(td_.Read("registry.reg"), "not a registry\n");
}

TEST_F(SystemSettingsTest, TheSpeechFolderAnswerIsAskedOnceAndKept) {
  EXPECT_FALSE(SpeechFolderPresent());
  td_.Write("cards/Storage Card/TTS/voice.bin", "");
  // The card folder now exists, but the kept "no" is still returned until the answer is forgotten.
  EXPECT_FALSE(SpeechFolderPresent());  // kept
  ForgetSpeechFolderAnswer();
  EXPECT_TRUE(SpeechFolderPresent());
  ForgetSpeechFolderAnswer();
  // Once this device.ini is in place, the card folder is no longer found, so the answer becomes
  // false.
  td_.Write("device.ini", "[cards]\n");
  EXPECT_FALSE(SpeechFolderPresent());
  ForgetSpeechFolderAnswer();
  td_.Write("root/Orv Data/TTS/x", "");
  EXPECT_TRUE(SpeechFolderPresent());
}

TEST_F(SystemSettingsTest, LocalTimeWithAnOffsetAndSetting) {
  // With the fixed clock, GetLocalTime(0) reads hour 22.
  LocalTimeRecord t = GetLocalTime(0);
  EXPECT_EQ(t.hour, 22);
  // Adding 7200 seconds (two hours) to 22:13 crosses midnight, giving day 15 at hour 0.
  t = GetLocalTime(7200);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 0);
  // The fields follow the header's order: year 2025, month 1, day of week 0, day 2, 9:05:00.000.
  ASSERT_TRUE(SetLocalTime({2025, 1, 0, 2, 9, 5, 0, 0}));
  t = GetLocalTime(0);
  EXPECT_EQ(t.year, 2025);
  EXPECT_EQ(t.minute, 5);
  // Day 30 of month 2 names no real moment, so SetLocalTime refuses it.
  EXPECT_FALSE(SetLocalTime({2025, 2, 0, 30, 0, 0, 0, 0}));
}

TEST_F(SystemSettingsTest, ALibraryThatIsMissingGivesNoFunctions) {
  // The test device supplies no such library, so loading fails and every function lookup gives
  // null.
  CDeviceLibrary library(kDeviceLibraryName);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.Function("CDS_OP_EN"), nullptr);
  // With the device removed, the library is looked for on the host, where nothing loads either.
  platform::InstallDevice(nullptr);
  CDeviceLibrary host(kDeviceLibraryName);
  EXPECT_FALSE(host.IsLoaded());
}

}  // namespace
}  // namespace fw
