/*
 * Checks CPreferences against byte images built by formats::PrefsImage. It covers the exact
 * default file with the installer's English answers and the round trip of a file that differs in
 * every section. It also checks that wrong versions, truncated files and counts that do not fit
 * are refused and leave the defaults untouched. Further tests cover which setters mark sections
 * changed and notify listeners, saving and loading on a test device, saves that fail part way, and
 * the process-wide object.
 */
#include "prefs/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/preferences_writer.h"
#include "platform/faulty_file_system.h"
#include "platform/test_device.h"
#include "prefs/preferences_format.h"

namespace fw {
namespace {

using platform::StatusCode;

// The installer's changes for English, keyboard 0, 24 hours, voice 2 without
// speech, voice on, volume 52428, distance 0, mode 0.
void ApplyEnglishAnswers(CPreferences& p) {
  // SetTimeFormat and SetVoiceGuidance mark nothing, but the other answers do, so a Save without
  // force still writes after them.
  p.SetTimeFormat(0);
  p.SetInterfaceLanguage(2);
  p.SetKeyboardLayout(0);
  p.SetText2("UND");
  p.SetDistanceUnit(0);
  p.SetVoiceLanguage(2);
  p.SetValuesAB(1, 2);
  p.SetVoiceGuidance(1);
  // 52428 * 100 / 65535 is 80 in integer arithmetic, the value the first test expects in the first
  // voice level.
  p.SetVolumePercent(52428 * 100 / 65535);
  p.SetModeFlag(0);
}

// A file with a value other than the default in every section.
formats::PrefsImage BusyImage() {
  formats::PrefsImage image;
  image.Set("0.a", 7).SetText("1.text", "Paris").Set("2.flag2", 1).SetText("3.text1", "km");
  image.SetText("3.text2", "UND").SetText("3.block", "0123456789abcdef").Set("3.factor3", -1.5);
  image.Set("4.mode", 1).SetText("4.code", "CZK").Set("4.distance_unit", 1).Set("5.value3", -9);
  image.Set("6.volume", 33).Set("6.voice_language", 0x02000003).Set("8.flag5", 0);
  image.Set("9.interface_language", 14).Set("9.keyboard", 2).Set("9.time_format", 1);
  // An empty key checks that a zero-length counted text round-trips; the items include a negative
  // value and one above 16 bits.
  image.text_pairs = {{"home", "Rue de Rivoli"}, {"", "empty key"}};
  image.items = {4, -1, 65536};
  return image;
}

CRef<CPreferences> Fresh() { return MakeRef<CPreferences>(); }

TEST(Preferences, DefaultsWithTheEnglishAnswersMakeA246ByteFileWithVolume80) {
  CRef<CPreferences> p = Fresh();
  ApplyEnglishAnswers(*p);
  const std::vector<uint8_t> bytes = p->Encode();
  // 246 is 4 version bytes plus 9+5+2+64+37+16+32+4+9+64; section 3 takes 64 bytes because text2
  // holds the 3 bytes of "UND".
  EXPECT_EQ(bytes.size(), static_cast<size_t>(prefs_format::kDefaultInstalledFileBytes));
  EXPECT_EQ(p->voice.Get().levels[0], 80);
  formats::PrefsImage expected;
  // Only the fields whose answers differ from a default image are set; the remaining answers
  // already match its defaults.
  expected.SetText("3.text2", "UND").Set("0.a", 1).Set("6.volume", 80).Set("6.voice_language", 2);
  EXPECT_EQ(bytes, expected.Encode());
}

TEST(Preferences, AFileReadsBackByteForByteAndOverridesEverySection) {
  const std::vector<uint8_t> bytes = BusyImage().Encode();
  CRef<CPreferences> p = Fresh();
  ASSERT_TRUE(p->LoadBytes(bytes.data(), bytes.size(), "DEFAULT.BIN").ok());
  EXPECT_EQ(p->Encode(), bytes);
  EXPECT_EQ(p->general.Get().interface_language, 14);
  EXPECT_EQ(p->general.Get().keyboard_layout, 2);
  EXPECT_EQ(std::string(p->section4.Get().code.View()), "CZK");
  EXPECT_FALSE(p->AnyChanged()) << "reading marks nothing";
}

TEST(Preferences, AShortCodeReadsUpToItsFirstZeroByte) {
  formats::PrefsImage image;
  image.SetText("4.code", std::string("L\0Q", 3));
  const std::vector<uint8_t> bytes = image.Encode();
  CRef<CPreferences> p = Fresh();
  ASSERT_TRUE(p->LoadBytes(bytes.data(), bytes.size(), "x").ok());
  EXPECT_EQ(std::string(p->section4.Get().code.View()), "L");
}

TEST(Preferences, AnotherVersionChangesNothing) {
  formats::PrefsImage image = BusyImage();
  // Version 111 is refused as unsupported, so interface_language keeps its default of 2.
  image.version = 111;
  const std::vector<uint8_t> bytes = image.Encode();
  CRef<CPreferences> p = Fresh();
  const platform::Status s = p->LoadBytes(bytes.data(), bytes.size(), "DEFAULT.BIN");
  EXPECT_EQ(s.code(), StatusCode::kUnsupported);
  EXPECT_EQ(p->general.Get().interface_language, 2);
  EXPECT_EQ(p->Encode(), Fresh()->Encode());
}

// Every cut of a file, however short, fails and leaves every default.
TEST(Preferences, ATruncatedFileIsRefusedWhereverItEnds) {
  const std::vector<uint8_t> bytes = BusyImage().Encode();
  const std::vector<uint8_t> defaults = Fresh()->Encode();
  // Cuts start at 0, so they land inside the version, counts, texts and doubles. Each must give
  // kCorrupt, because the Reader finds the shortage from the bytes left before it reads.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CRef<CPreferences> p = Fresh();
    const platform::Status s = p->LoadBytes(bytes.data(), cut, "DEFAULT.BIN");
    ASSERT_EQ(s.code(), StatusCode::kCorrupt) << "cut at " << cut;
    ASSERT_EQ(p->Encode(), defaults) << "cut at " << cut;
  }
}

// Counts that are negative or promise more than the file holds.
TEST(Preferences, CountsThatDoNotFitTheBytesLeftAreRefusedWithTheirOffset) {
  struct Case {
    const char* what;
    size_t offset;  // of the count
    int32_t count;
  };
  // This default image is 243 bytes, 3 fewer than the installed file without "UND". 13 is 4 plus
  // section 0's 9 bytes, 166 is 4 plus 9+5+2+61+37+16+32, and 202 is 166 plus the empty pair count
  // (4), section 8 (9) and the 23 bytes of section 9 before its items.
  const std::vector<uint8_t> good = formats::PrefsImage().Encode();
  // Offsets in a default file: section 1's text at 13, section 7's pair
  // count at 166, section 9's item count at 202.
  const Case cases[] = {
      {"negative text", 13, -1},        {"text past the end", 13, 1 << 20},
      {"huge text", 13, 0x7FFFFFFF},    {"negative pairs", 166, -5},
      {"pairs past the end", 166, 100}, {"items past the end", 202, 0x40000000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // Overwrites the good file's count, low byte first, with the case's value.
    for (int i = 0; i < 4; ++i)
      bytes[c.offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.count) >> (8 * i));
    CRef<CPreferences> p = Fresh();
    const platform::Status s = p->LoadBytes(bytes.data(), bytes.size(), "DEFAULT.BIN");
    EXPECT_EQ(s.code(), StatusCode::kCorrupt) << c.what;
    // The offset names the count's start, because the Reader steps back over the 4 bytes it has
    // just read.
    EXPECT_EQ(s.offset(), static_cast<int64_t>(c.offset)) << c.what;
    EXPECT_EQ(p->Encode(), good) << c.what;
  }
}

TEST(Preferences, SettersMarkTheirSectionSaveTwoThatDoNot) {
  CRef<CPreferences> p = Fresh();
  int heard = 0;
  p->voice.AddListener([&] { ++heard; });
  p->SetVoiceGuidance(0);
  p->SetTimeFormat(1);
  EXPECT_FALSE(p->AnyChanged());
  EXPECT_EQ(heard, 0);
  p->SetVolumePercent(80);
  EXPECT_TRUE(p->voice.Changed());
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(p->general.Changed());
}

TEST(Preferences, FrenchClearsTheGeneralFlagFourAndItStaysClear) {
  CRef<CPreferences> p = Fresh();
  p->SetInterfaceLanguage(3);
  EXPECT_EQ(p->general.Get().flag4, 1);
  p->SetInterfaceLanguage(1);
  EXPECT_EQ(p->general.Get().flag4, 0);
  p->SetInterfaceLanguage(2);
  EXPECT_EQ(p->general.Get().flag4, 0);
}

class PreferencesFileTest : public ::testing::Test {
 protected:
  platform::TestDevice td_;
  // Routes the program's file calls to the test device, where "\Storage Card\PREFS.BIN" is held
  // under host_.
  platform::ScopedFileSystem scope_{td_.device()};
  const CNarrowString path_ = "\\Storage Card\\PREFS.BIN";
  const std::string host_ = "cards/Storage Card/PREFS.BIN";
};

TEST_F(PreferencesFileTest, SavesOnlyWhenChangedOrForcedAndClearsTheFlags) {
  CRef<CPreferences> p = Fresh();
  bool wrote = true;
  ASSERT_TRUE(p->Save(path_, false, &wrote).ok());
  EXPECT_FALSE(wrote);
  ApplyEnglishAnswers(*p);
  ASSERT_TRUE(p->Save(path_, false, &wrote).ok());
  EXPECT_TRUE(wrote);
  EXPECT_FALSE(p->AnyChanged());
  const std::string written = td_.Read(host_);
  const std::vector<uint8_t> encoded = p->Encode();
  EXPECT_EQ(written, std::string(encoded.begin(), encoded.end()));
  // A forced save with nothing changed still writes, and produces the same bytes.
  ASSERT_TRUE(p->Save(path_, true, &wrote).ok());
  EXPECT_TRUE(wrote);
  EXPECT_EQ(td_.Read(host_), written);
}

TEST_F(PreferencesFileTest, LoadsAFileAndReportsAMissingOne) {
  const std::vector<uint8_t> bytes = BusyImage().Encode();
  td_.Write(host_, std::string(bytes.begin(), bytes.end()));
  CRef<CPreferences> p = Fresh();
  ASSERT_TRUE(p->Load(path_).ok());
  EXPECT_EQ(p->Encode(), bytes);
  EXPECT_EQ(Fresh()->Load("\\Storage Card\\DEFAULT.BIN").code(), StatusCode::kNotFound);
  // A folder is not a file, so Load refuses it as missing.
  EXPECT_EQ(Fresh()->Load("\\Storage Card").code(), StatusCode::kNotFound);
}

// A write that fails anywhere leaves the old file whole and no temporary
// file behind.
TEST_F(PreferencesFileTest, AFailedSaveKeepsTheOldFileAndItsFlags) {
  td_.Write(host_, "old preferences");
  platform::FaultyFileSystem faulty(td_.device());
  platform::ScopedFileSystem scope(faulty);
  // Every limit lies below the 246 bytes of the file, so every save runs out of room at some
  // point.
  for (int64_t limit : {0, 10, 200}) {
    CRef<CPreferences> p = Fresh();
    ApplyEnglishAnswers(*p);
    faulty.SetWriteLimit(limit);
    bool wrote = true;
    const platform::Status s = p->Save(path_, false, &wrote);
    EXPECT_EQ(s.code(), StatusCode::kNoSpace) << limit;
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(p->AnyChanged());
    EXPECT_EQ(td_.Read(host_), "old preferences");
    std::vector<platform::FindEntry> left;
    // No file matching the temporary pattern may remain after the failed save.
    EXPECT_EQ(td_.device().Find(u"\\Storage Card\\*.klbtmp", &left), platform::FsStatus::kOk);
    EXPECT_TRUE(left.empty()) << limit;
  }
}

TEST(Preferences, TheProcessWideObjectStartsAgainFromTheDefaultsOnceDropped) {
  Preferences()->SetInterfaceLanguage(5);
  EXPECT_EQ(Preferences()->general.Get().interface_language, 5);
  DropPreferences();
  EXPECT_EQ(Preferences()->general.Get().interface_language, 2);
  // Dropping again leaves no process-wide object behind for later tests.
  DropPreferences();
}

}  // namespace
}  // namespace fw
