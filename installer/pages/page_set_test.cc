/*
 * Tests that the wizard pages built by MakePage read their start values from the shared settings,
 * react to taps and keys, and write the result back when the next button is tapped. The fixture
 * installs a test device whose card holds the installer and shows each page on a 480 x 272 test
 * bed in English. Settings persist across the cases of a test, so each case resets the keys it
 * relies on. Some pages also act on the device: the time page sets the clock, the voice page logs
 * the volume and plays a converted sample through a fake wave output.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/system_settings.h"
#include "formats/sound_writer.h"
#include "localisation/language_ids.h"
#include "pages/wizard_page_set.h"
#include "platform/fake_wave_output.h"
#include "platform/test_device.h"
#include "wavemix/sound.h"
#include "wizard/screen_testing.h"

namespace fw {
namespace {

// A device with a card holding the installer, the pages on the 480 x 272
// skin in English, and the settings the engine would make.
class PageSetTest : public ::testing::Test {
 protected:
  PageSetTest() {
    // The program path places the installer in the Kelbrin folder on the storage card, and writing
    // a .keep file makes that folder exist.
    td_.device().SetProgramPath(u"\\Storage Card\\Kelbrin\\Kelbrin.exe");
    td_.Write("cards/Storage Card/Kelbrin/.keep", "");
    platform::InstallDevice(&td_.device());
    // The speech-folder answer is cleared so that each test looks at the folder again instead of
    // reusing an earlier answer.
    ForgetSpeechFolderAnswer();
  }
  ~PageSetTest() override {
    // Teardown runs in reverse order: the mixer goes first, then the cached answer, then the
    // installed device.
    DestroyMixer();
    ForgetSpeechFolderAnswer();
    platform::InstallDevice(nullptr);
  }

  CRef<CWizardScreen> Show(ScreenId screen) {
    CRef<CWizardScreen> page = MakePage(screen, *settings_);
    page->ShowScreen();
    return page;
  }
  std::string Label(CWizardScreen& page, const char* name) {
    return std::string(page.LabelNamed(name)->Text().View());
  }
  std::string English(const std::string& key) {
    return std::string(bed_.Languages().Text(key.c_str()).View());
  }
  std::string LastLog(const std::string& kind) {
    const std::string log = td_.Log();
    // The log is searched for the last line that starts with the kind followed by a tab. If there
    // is none, the result is an empty string.
    const size_t at = log.rfind(kind + "\t");
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
  }

  ScreenTestBed bed_{"480x272", kLanguageEnglish};
  platform::TestDevice td_;
  // This member is declared after the test device, so it is built once the device exists.
  platform::ScopedFileSystem device_files_{td_.device()};
  CRef<CWizardSettings> settings_ = MakeRef<CWizardSettings>();
};

TEST_F(PageSetTest, TheVoiceLanguageListFollowsThePackagesAndTheSpeechFolder) {
  const struct {
    bool speech;
    std::vector<int> present;
    std::vector<int> texts;  // presence keys of the items, in order
  } cases[] = {
      {false, {10}, {10}},
      {true, {10, 11}, {26, 27, 10, 28, 11, 29, 30, 31}},
      {false, {}, {}},
  };
  for (const auto& c : cases) {
    if (c.speech) td_.Write("root/Orv Data/TTS/.keep", "");
    ForgetSpeechFolderAnswer();
    // Every package and speech-voice key is cleared, because the settings carry over from the
    // previous case.
    for (int key = kKeyFirstVoicePackage; key <= kKeyLastSpeechVoice; ++key) settings_->Set(key, 0);
    for (int key : c.present) settings_->Set(key, 1);
    if (c.speech) {
      for (int key = kKeyFirstSpeechVoice; key <= kKeyLastSpeechVoice; ++key)
        settings_->Set(key, 1);
    }
    // 0x7777 is not a listed value, so the list starts at its first item.
    settings_->Set(kKeyVoiceLanguage, 0x7777);  // not listed: the first item
    CRef<CWizardScreen> page = Show(ScreenId::kVoiceLanguage);
    std::vector<std::string> shown, expected;
    for (int key : c.texts)
      expected.push_back(English("KLB_VOCAL_LANGUAGE_" + std::to_string(key)));
    // The list always gets at least one pass, so an empty list records its blank label once.
    for (size_t i = 0; i < std::max<size_t>(c.texts.size(), 1); ++i) {
      shown.push_back(Label(*page, "LANG_LIST"));
      ASSERT_TRUE(bed_.Tap("LANG_DOWN"));
    }
    if (expected.empty()) expected.push_back("");
    EXPECT_EQ(shown, expected);
    // After one down tap per item, the list has wrapped back to its first item.
    EXPECT_EQ(Label(*page, "LANG_LIST"), expected[0]);  // around once
    ASSERT_TRUE(bed_.Tap("LANG_DOWN"));
    ASSERT_TRUE(bed_.Tap("NEXT_BUTTON"));
    // The second item's value, or the key unchanged for an empty list.
    const int32_t second[] = {2, 0x02000002, 0x7777};
    // The case index is taken from its position in the array. The empty list leaves 0x7777 in
    // place.
    EXPECT_EQ(settings_->Get(kKeyVoiceLanguage), second[&c - cases]);
  }
}

TEST_F(PageSetTest, TheTimePageStartsAtNoonShowsTwelveHourTextsAndSetsTheClock) {
  settings_->Set(kKeyTimeFormat, 1);
  CRef<CWizardScreen> page = Show(ScreenId::kTime);
  EXPECT_EQ(Label(*page, "HOUR_LIST"), "12 PM");
  EXPECT_EQ(Label(*page, "MINUTE_LIST"), "00");
  // Down moves the hour forward: 12 PM, then 01 PM, then 02 PM.
  ASSERT_TRUE(bed_.Tap("HOUR_DOWN"));
  ASSERT_TRUE(bed_.Tap("HOUR_DOWN"));
  EXPECT_EQ(Label(*page, "HOUR_LIST"), "02 PM");
  // Up moves the minute backward and wraps: 00, 59, 58, 57.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bed_.Tap("MINUTE_UP"));
  EXPECT_EQ(Label(*page, "MINUTE_LIST"), "57");
  // Fourteen steps back from hour 14 reach hour 0, which the 12-hour format shows as 12 AM.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(bed_.Tap("HOUR_UP"));
  EXPECT_EQ(Label(*page, "HOUR_LIST"), "12 AM");
  ASSERT_TRUE(bed_.Tap("NEXT_BUTTON"));
  EXPECT_EQ(settings_->Get(kKeyHour), 0);
  EXPECT_EQ(settings_->Get(kKeyMinute), 57);
  // Tapping next stores the hour and minute and also sets the device clock, which the log records
  // as 00:57.
  EXPECT_NE(LastLog("clock").find(" 00:57:"), std::string::npos) << td_.Log();
  EXPECT_EQ(GetLocalTime(0).hour, 0);

  settings_->Set(kKeyTimeFormat, 0);
  page = Show(ScreenId::kTime);
  EXPECT_EQ(Label(*page, "HOUR_LIST"), "12");
  ASSERT_TRUE(bed_.Tap("HOUR_DOWN"));
  EXPECT_EQ(Label(*page, "HOUR_LIST"), "13");
}

TEST_F(PageSetTest, VolumeKeysMoveByATenthAndClampToTheRange) {
  const struct {
    int32_t start;
    int32_t key;
    int32_t volume;
    const char* logged;
  } cases[] = {
      {60000, 117, 65535, "0xFFFFFFFF"}, {3000, 118, 0, "0x00000000"},
      {10000, 117, 16553, "0x40A940A9"}, {62259, 117, 65535, "0xFFFFFFFF"},
      {70000, 118, 58982, "0xE666E666"},  // a key beyond the range is clamped first
  };
  for (const auto& c : cases) {
    settings_->Set(kKeyVolume, c.start);
    CRef<CWizardScreen> page = Show(ScreenId::kVoice);
    bed_.Key(c.key);
    EXPECT_EQ(page->SliderNamed("VOLUME")->Position(), c.volume) << c.start;
    EXPECT_EQ(LastLog("volume"), std::string("volume\t") + c.logged) << c.start;
    ASSERT_TRUE(bed_.Tap("NEXT_BUTTON"));
    EXPECT_EQ(settings_->Get(kKeyVolume), c.volume);
  }
}

TEST_F(PageSetTest, TheVolumeTestConvertsPlaysAndDeletesTheSample) {
  platform::FakeWaveOutput* output = nullptr;
  // The factory hands out a fake wave output and keeps a pointer to it, so the test can read the
  // blocks it is given.
  CreateMixer([&](const platform::WaveFormat& format, platform::BufferDone done) {
    auto fake = std::make_unique<platform::FakeWaveOutput>(format, std::move(done));
    output = fake.get();
    return fake;
  });
  std::vector<int16_t> samples(3000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7 - 9000);
  const std::vector<uint8_t> snd = formats::VoiceSampleFile(0, samples);
  td_.Write("cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE.SND", std::string(snd.begin(), snd.end()));
  CRef<CWizardScreen> page = Show(ScreenId::kVoice);
  ASSERT_TRUE(bed_.Tap("VOLUME_BUTTON"));
  // The 3000 samples arrive in blocks of 1024 samples (2048 bytes). The third block holds the last
  // 952 samples, which are 1904 bytes.
  ASSERT_TRUE(output->WaitForQueued(3, 5000));
  const auto blocks = output->Written();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(std::memcmp(blocks[0].data(), samples.data(), 2048), 0);
  EXPECT_EQ(std::memcmp(blocks[2].data(), samples.data() + 2048, 2 * (3000 - 2048)), 0);
  uint32_t attributes = 0;
  // The WAV converted from the sample no longer exists once it has been queued.
  EXPECT_NE(
      td_.device().GetAttributes(u"\\Storage Card\\Kelbrin\\TurnRightMiddle.wav", &attributes),
      platform::FsStatus::kOk);

  // A damaged sample plays nothing and leaves no WAV.
  td_.Write("cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE.SND",
            std::string(snd.begin(), snd.end()) + "x");
  // The trailing byte makes the sample unreadable. No block is added, and no WAV is written.
  ASSERT_TRUE(bed_.Tap("VOLUME_BUTTON"));
  EXPECT_EQ(output->Written().size(), 3u);
  EXPECT_NE(
      td_.device().GetAttributes(u"\\Storage Card\\Kelbrin\\TurnRightMiddle.wav", &attributes),
      platform::FsStatus::kOk);
}

TEST_F(PageSetTest, ListPagesStartAtTheirKeyAndMoveTheirWay) {
  const struct {
    ScreenId screen;
    int32_t key;
    int32_t start;
    const char* button;
    const char* label;
    std::string shown_before, shown_after;
    int32_t stored;
  } cases[] = {
      {ScreenId::kKeyboard, kKeyKeyboard, 2, "KEYB_DOWN", "KEYB_LIST", "QWERTY",
       "Alphabetical (ABC)", 0},
      {ScreenId::kTimeFormat, kKeyTimeFormat, 0, "TIME_FORMAT_UP", "TIME_FORMAT_LIST",
       English("IHM_Settings_Time_Format_Normal"), "12-hour (AM/PM)", 1},
      // English is the first file found: up wraps to the last, Portuguese.
      {ScreenId::kLanguage, kKeyLanguage, 2, "LANG_UP", "LANG_LIST", "English", "Portugu\xEAs", 7},
  };
  for (const auto& c : cases) {
    settings_->Set(c.key, c.start);
    CRef<CWizardScreen> page = Show(c.screen);
    EXPECT_EQ(Label(*page, c.label), c.shown_before);
    ASSERT_TRUE(bed_.Tap(c.button));
    EXPECT_EQ(Label(*page, c.label), c.shown_after);
    ASSERT_TRUE(bed_.Tap("NEXT_BUTTON"));
    EXPECT_EQ(settings_->Get(c.key), c.stored);
  }
}

TEST_F(PageSetTest, ProgressIsLimitedToItsTotal) {
  CRef<CProgressPage> page = MakeProgressPage(ProgressId::kInstall, 5, *settings_);
  page->ShowScreen();
  page->Advance(3);
  EXPECT_EQ(page->GaugeNamed("PROGRESS")->Value(), 3);
  page->Advance(4);
  // 3 plus 4 would be 7, but the value stops at the total of 5.
  EXPECT_EQ(page->GaugeNamed("PROGRESS")->Value(), 5);
  EXPECT_EQ(page->GaugeNamed("PROGRESS")->Total(), 5);
}

}  // namespace
}  // namespace fw
