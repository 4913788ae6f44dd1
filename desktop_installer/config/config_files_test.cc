/*
 * Checks how config.dtp and iscom.dtp are read and written, and the voice package table. The text
 * parsers are run against tables of raw byte strings, case by case. The file tests write through a
 * HostProgramFolder on the host and compare the raw file contents, so both the bytes on disk and
 * the parsed value are checked.
 */
#include "pelquin/config_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "program_folder_test_support.h"

namespace pelquin {
namespace {

using testing::HostProgramFolder;

// Only the first four bytes count. "PNDX" and "PALMTOP" match on their prefix, while "PAL" is too
// short for PALM and matches neither three-letter kind. A leading blank or an embedded zero moves
// the letters off their place, so those cases read as unknown.
TEST(DeviceKindFile, ReadsTheKindFromTheFirstFourBytesUpperCased) {
  struct Case {
    std::string_view bytes;
    int32_t kind;
  } cases[] = {
      {"PPC", kKindPocketPc},
      {"ppc", kKindPocketPc},
      {"PND", kKindNavigationDevice},
      {"PNDX", kKindNavigationDevice},
      {"pndq and more", kKindNavigationDevice},
      {"PALM", kKindPalm},
      {"palm", kKindPalm},
      {"PAL", kKindUnknown},
      {"PALMTOP", kKindPalm},
      {"PP", kKindUnknown},
      {" PPC", kKindUnknown},
      {"", kKindUnknown},
      {std::string_view("P\0C", 3), kKindUnknown},
      {"\xDFPPC", kKindUnknown},  // a sharp s upper-cases to two letters
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceKindOfText(c.bytes), c.kind) << c.bytes;
}

TEST(DeviceKindFile, WritesTheKindTextAloneAndReadsItBack) {
  HostProgramFolder folder;
  EXPECT_EQ(ReadDeviceKind(folder.Narrow()), kKindUnknown);  // no file

  // The earlier file holds a longer text. The write that follows must leave exactly "PPC", which
  // shows the old contents are not overwritten in place.
  folder.Write("config.dtp", "PALM and a longer text");
  ASSERT_TRUE(WriteDeviceKind(folder.Narrow(), kKindPocketPc).ok());
  EXPECT_EQ(folder.Read("config.dtp"), "PPC");
  EXPECT_EQ(ReadDeviceKind(folder.Narrow()), kKindPocketPc);

  ASSERT_TRUE(WriteDeviceKind(folder.Narrow(), kKindNavigationDevice).ok());
  EXPECT_EQ(folder.Read("config.dtp"), "PND");
  ASSERT_TRUE(WriteDeviceKind(folder.Narrow(), kKindPalm).ok());
  EXPECT_EQ(folder.Read("config.dtp"), "PALM");
  EXPECT_EQ(ReadDeviceKind(folder.Narrow()), kKindPalm);

  // A kind with no text still succeeds and leaves an empty file, and an empty file reads back as
  // unknown.
  ASSERT_TRUE(WriteDeviceKind(folder.Narrow(), 5).ok());
  EXPECT_EQ(folder.Read("config.dtp"), "");
  EXPECT_EQ(ReadDeviceKind(folder.Narrow()), kKindUnknown);
}

// A folder standing at the name config.dtp is not a file, so the read gives unknown, and the write
// cannot create a file over it.
TEST(DeviceKindFile, AFolderInItsPlaceReadsAsUnknownAndRefusesTheWrite) {
  HostProgramFolder folder;
  std::filesystem::create_directory(folder.path() / "config.dtp");
  EXPECT_EQ(ReadDeviceKind(folder.Narrow()), kKindUnknown);
  EXPECT_FALSE(WriteDeviceKind(folder.Narrow(), kKindPocketPc).ok());
}

// 100 and 115 lie just outside the numbered range 101 to 114. A blank, a minus sign or an embedded
// zero on the first line stops it from parsing as a number. A leading line feed leaves the first
// line empty.
TEST(MapCoverageFile, ReadsTheFirstLineAsAWholeNumber) {
  struct Case {
    std::string_view bytes;
    const char* name;
  } cases[] = {
      {"101", "FRA"},
      {"103\r\n", "DEUAUTCHE"},
      {"10\r3\n999", "DEUAUTCHE"},  // carriage returns are skipped anywhere
      {"114\nanything", "EUR4"},
      {"108", "DNKNORFINSWE"},
      {"100", "N/A"},
      {"115", "N/A"},
      {" 103", "N/A"},
      {"103 ", "N/A"},
      {"-101", "N/A"},
      {"", "N/A"},
      {"\n103", "N/A"},
      {"4294967397", "N/A"},  // 101 after a 32-bit wrap
      {std::string_view("10\0"
                        "3",
                        4),
       "N/A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapCoverageOfText(c.bytes), fw::CNarrowString(c.name)) << c.bytes;
}

// The 5000-digit line fills the whole 4096-byte read with no line feed in it, so the number is
// refused rather than read from a cut-off prefix.
TEST(MapCoverageFile, IsReadFromTheProgramFolderAndMissingGivesNA) {
  HostProgramFolder folder;
  EXPECT_EQ(ReadMapCoverage(folder.Narrow()), fw::CNarrowString("N/A"));
  folder.Write("iscom.dtp", "103\r\n");
  EXPECT_EQ(ReadMapCoverage(folder.Narrow()), fw::CNarrowString("DEUAUTCHE"));
  folder.Write("iscom.dtp", std::string(5000, '1') + "\n");
  EXPECT_EQ(ReadMapCoverage(folder.Narrow()), fw::CNarrowString("N/A"));
}

// Voice 15 shares the code "eng" with voice 2 but has its own file. Numbers outside 1 to 15, here
// 0, 16 and -1, all fall back.
TEST(VoicePackages, NumbersNameTheirPackagesAndOthersFallBackToEnglish) {
  struct Case {
    int32_t voice;
    const char* file;
    const char* code;
  } cases[] = {
      {1, "FR.zdb", "fra"}, {2, "EN.zdb", "eng"},  {3, "GE.zdb", "deu"},
      {8, "FL.zdb", "fla"}, {14, "CZ.zdb", "ces"}, {15, "EN_US.zdb", "eng"},
      {0, "EN.zdb", "und"}, {16, "EN.zdb", "und"}, {-1, "EN.zdb", "und"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(VoicePackageOf(c.voice).file_name, c.file) << c.voice;
    EXPECT_STREQ(VoicePackageOf(c.voice).code, c.code) << c.voice;
  }
  // The package path is joined with backslashes even though the folder itself uses host slashes.
  EXPECT_EQ(VoicePackagePath(fw::CNarrowString("/opt/p\\"), 15),
            fw::CNarrowString("/opt/p\\SpeechPDA\\EN_US.zdb"));
}

}  // namespace
}  // namespace pelquin
