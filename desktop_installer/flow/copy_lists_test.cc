/*
 * Tests the copy lists against real files in a temporary program folder: the exact order and
 * device paths of each list's rows, how the patch flags select rows, how names the device cannot
 * hold are left out of the lists and kept by EmptyStagingFolder, and how ReplaceLocalFile behaves
 * under injected file-system failures and with links at temporary names. Pairs flattens a list
 * into "local -> device" strings with the program folder cut off, so expectations read as relative
 * paths.
 */
#include "pelquin/copy_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/faulty_file_system.h"
#include "program_folder_test_support.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

// "local -> device" per entry, the local side relative to the program folder.
std::vector<std::string> Pairs(const CCopyList& list, const std::string& folder) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string source = list.sources[i].Text();
    // rfind from position 0 is a prefix test; a source outside the folder keeps its full path.
    if (source.rfind(folder, 0) == 0) source = source.substr(folder.size());
    out.push_back(source + " -> " + list.destinations[i].Text());
  }
  return out;
}

// Only the three patch flags are set; data_path keeps TaskSettings' default.
TaskSettings Flags(bool program, bool pois, bool maps) {
  TaskSettings s;
  s.patch_program = program;
  s.patch_pois = pois;
  s.patch_maps = maps;
  return s;
}

class CopyListsTest : public ::testing::Test {
 protected:
  // home_ is declared before folder_, and members initialize in declaration order, so the folder
  // exists when folder_ reads its narrow path.
  testing::HostProgramFolder home_;
  std::string folder_ = home_.Narrow().Text();
};

TEST_F(CopyListsTest, PocketPcRowsInTheirOrder) {
  // Twenty-three files of 5 bytes each; readme.txt matches no rule and NuvexaPhone.dll is absent,
  // so 22 rows and 110 bytes are expected.
  for (const char* name : {"Nuvexa.exe",
                           "uninstallOrv.exe",
                           "Map.pro",
                           "USERPRESETS.TPL",  // no NuvexaPhone.dll
                           "SpeechPDA/Speech.zdb",
                           "SpeechPDA/GE.zdb",
                           "SpeechPDA/EN.zdb",
                           "SpeechPDA/Sound.zdb",
                           "TMC/a.bin",
                           "TMC/t.rdb",
                           "ResourcesPDA/r.rdb",
                           "ResourcesPDA/r.zdb",
                           "ResourcesPDA/PPC/p.zdb",
                           "Rondel/PPC/x.exe",
                           "Rondel/PPC/y.dll",
                           "SendTo/b.poi",
                           "SendTo/a.POI",
                           "SendTo/r.rgt",
                           "SendTo/cartography.rgt",
                           "SendTo/m.mil",
                           "SendTo/cartography.mil",
                           "SendTo/map.fdp",
                           "SendTo/readme.txt"}) {
    home_.Write(name, "12345");
  }
  // A folder named sub.poi matches *.poi and must be skipped as a folder.
  home_.Write("SendTo/sub.poi/inner", "a folder is no file");
  const CNarrowString install = "\\Program Files\\Orvanta\\Navigation";
  // The three voice numbers yield only the two voice rows below, between Speech.zdb and Sound.zdb.
  const CCopyList list =
      PocketPcCopyList(Flags(true, true, true), home_.Narrow(), install, "Storage Card", {3, 2, 9});
  const std::string i = "\\Program Files\\Orvanta\\Navigation";
  // y.dll precedes x.exe because *.dll is added before *.exe; a.POI shows *.poi also matches an
  // upper-case extension; the cartography files appear only under OrvNav_Maps.
  EXPECT_EQ(Pairs(list, folder_),
            (std::vector<std::string>{
                "Nuvexa.exe -> " + i + "\\Nuvexa.exe",
                "uninstallOrv.exe -> " + i + "\\uninstallOrv.exe",
                "Map.pro -> " + i + "\\Map.pro",
                "USERPRESETS.TPL -> " + i + "\\USERPRESETS.TPL",
                "SpeechPDA\\Speech.zdb -> " + i + "\\Speech\\Speech.zdb",
                "SpeechPDA\\GE.zdb -> Storage Card\\Nuvexa\\GE.zdb",
                "SpeechPDA\\EN.zdb -> Storage Card\\Nuvexa\\EN.zdb",
                "SpeechPDA\\Sound.zdb -> " + i + "\\Speech\\Sound.zdb",
                "TMC\\a.bin -> " + i + "\\a.bin",
                "TMC\\t.rdb -> Storage Card\\Nuvexa\\t.rdb",
                "ResourcesPDA\\r.rdb -> " + i + "\\resources\\r.rdb",
                "ResourcesPDA\\r.zdb -> " + i + "\\resources\\r.zdb",
                "ResourcesPDA\\PPC\\p.zdb -> " + i + "\\resources\\p.zdb",
                "Rondel\\PPC\\y.dll -> " + i + "\\y.dll",
                "Rondel\\PPC\\x.exe -> " + i + "\\x.exe",
                "SendTo\\a.POI -> Storage Card\\OrvNav_POIs\\a.POI",
                "SendTo\\b.poi -> Storage Card\\OrvNav_POIs\\b.poi",
                "SendTo\\r.rgt -> Storage Card\\OrvNav_POIs\\r.rgt",
                "SendTo\\m.mil -> Storage Card\\OrvNav_POIs\\m.mil",
                "SendTo\\map.fdp -> Storage Card\\OrvNav_Maps\\map.fdp",
                "SendTo\\cartography.rgt -> Storage Card\\OrvNav_Maps\\cartography.rgt",
                "SendTo\\cartography.mil -> Storage Card\\OrvNav_Maps\\cartography.mil",
            }));
  // 22 rows of 5 bytes each.
  EXPECT_EQ(list.total_bytes, 5 * 22);
}

TEST_F(CopyListsTest, PocketPcFlagsChooseTheRows) {
  home_.Write("Nuvexa.exe", "x");
  home_.Write("SendTo/cartography.rgt", "x");
  home_.Write("SendTo/p.poi", "x");
  const struct {
    TaskSettings flags;
    std::vector<std::string> pairs;
  } cases[] = {
      {Flags(false, false, false), {}},
      {Flags(true, false, false), {"Nuvexa.exe -> \\I\\Nuvexa.exe"}},
      // cartography.rgt is a map file, not a point-of-interest file.
      {Flags(false, true, false), {"SendTo\\p.poi -> C\\OrvNav_POIs\\p.poi"}},
      {Flags(false, true, true),
       {"SendTo\\p.poi -> C\\OrvNav_POIs\\p.poi",
        "SendTo\\cartography.rgt -> C\\OrvNav_Maps\\cartography.rgt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pairs(PocketPcCopyList(c.flags, home_.Narrow(), "\\I", "C", {}), folder_), c.pairs);
  }
}

TEST_F(CopyListsTest, NavigationDeviceRowsComeFromTheDataPath) {
  home_.Write("data/RESTORE/SD-CARD/Kelbrin/Kelbrin.exe", "123");
  home_.Write("data/RESTORE/SD-CARD/Kelbrin/Kelbrin.rdb", "1234");
  home_.Write("data/RESTORE/SD-CARD/Kelbrin/sub/inner", "not copied: not a file of the folder");
  home_.Write("data/RESTORE/SD-CARD/Nuvexa/Common.zdb", "12");
  // Two coverages are present; only DEU, the one asked for, may be copied.
  home_.Write("data/RESTORE/SD-CARD/OrvNav_Maps/DEU/d.fdp", "1");
  home_.Write("data/RESTORE/SD-CARD/OrvNav_Maps/FRA/f.fdp", "1");
  home_.Write("SendTo/a.poi", "1");
  TaskSettings settings = Flags(true, true, true);
  // The trailing backslash is needed, since the builder appends RESTORE directly.
  settings.data_path = (folder_ + "data\\").c_str();
  const CCopyList list = NavigationDeviceCopyList(settings, home_.Narrow(), "SD", "DEU");
  EXPECT_EQ(Pairs(list, folder_),
            (std::vector<std::string>{
                "data\\RESTORE\\SD-CARD\\Kelbrin\\Kelbrin.exe -> SD\\Kelbrin\\Kelbrin.exe",
                "data\\RESTORE\\SD-CARD\\Kelbrin\\Kelbrin.rdb -> SD\\Kelbrin\\Kelbrin.rdb",
                "data\\RESTORE\\SD-CARD\\Nuvexa\\Common.zdb -> SD\\Nuvexa\\Common.zdb",
                "SendTo\\a.poi -> SD\\OrvNav_POIs\\a.poi",
                "data\\RESTORE\\SD-CARD\\OrvNav_Maps\\DEU\\d.fdp -> SD\\OrvNav_Maps\\d.fdp",
            }));
  // 3 + 4 + 2 + 1 + 1 bytes from Kelbrin.exe, Kelbrin.rdb, Common.zdb, a.poi and d.fdp; the folder
  // sub and FRA's map add nothing.
  EXPECT_EQ(list.total_bytes, 11);
  // An unknown coverage ("N/A") names no folder: no map is copied.
  EXPECT_EQ(NavigationDeviceCopyList(Flags(false, false, true), home_.Narrow(), "SD", "N/A").size(),
            0u);
}

TEST_F(CopyListsTest, NamesTheDeviceCannotHoldAreLeftOutAndKept) {
  home_.Write("SendTo/good.poi", "1");
  home_.Write("SendTo/\xc5\x81\xc3\xb3\x64\xc5\xba.poi", "1");  // Łódź
  // A backslash is a device separator, so this name is rejected although it is one file on the
  // host.
  home_.Write("SendTo/back\\slash.poi", "1");
  home_.Write("SendTo/caf\xc3\xa9.poi", "1");  // café has a code page 1252 form
  const CCopyList list =
      PocketPcCopyList(Flags(false, true, false), home_.Narrow(), "\\I", "C", {});
  // The café rows carry the code page 1252 byte 0xE9 in both paths; the two rejected names are
  // absent.
  EXPECT_EQ(Pairs(list, folder_),
            (std::vector<std::string>{"SendTo\\caf\xe9.poi -> C\\OrvNav_POIs\\caf\xe9.poi",
                                      "SendTo\\good.poi -> C\\OrvNav_POIs\\good.poi"}));
  // EmptyStagingFolder then deletes exactly the two listed files and keeps the two rejected ones,
  // which still read back as "1".
  EmptyStagingFolder(home_.Narrow());
  EXPECT_EQ(home_.Read("SendTo/good.poi"), "<missing>");
  EXPECT_EQ(home_.Read("SendTo/caf\xc3\xa9.poi"), "<missing>");
  EXPECT_EQ(home_.Read("SendTo/\xc5\x81\xc3\xb3\x64\xc5\xba.poi"), "1");
  EXPECT_EQ(home_.Read("SendTo/back\\slash.poi"), "1");
}

TEST_F(CopyListsTest, ALocalFileIsReplacedOnlyByAWholeCopy) {
  // 100000 bytes fit in one read of ReplaceLocalFile's 1 MiB buffer.
  const std::string voice(100000, 'g');
  home_.Write("SpeechPDA/GE.zdb", voice);
  home_.Write("SpeechPDA/Speech.zdb", "the default voice");
  const CNarrowString from = (folder_ + "SpeechPDA\\GE.zdb").c_str();
  const CNarrowString to = (folder_ + "SpeechPDA\\Speech.zdb").c_str();
  // A missing source fails before the destination is touched.
  EXPECT_FALSE(ReplaceLocalFile((folder_ + "SpeechPDA\\none.zdb").c_str(), to));
  EXPECT_EQ(home_.Read("SpeechPDA/Speech.zdb"), "the default voice");
  // Every operation of the copy in turn fails (a disk that went, a full one).
  bool copied = false;
  // Each round builds a fresh faulty file system with FailAfter(n) and makes it current for that
  // round only; rounds go on, n rising from 0, until the copy succeeds, and every failed round
  // must leave Speech.zdb as it was.
  for (int64_t n = 0; !copied; ++n) {
    platform::FaultyFileSystem faulty(platform::HostFileSystem());
    faulty.FailAfter(n, platform::FsStatus::kDiskFull);
    platform::ScopedFileSystem scoped(faulty);
    copied = ReplaceLocalFile(from, to);
    if (!copied) {
      EXPECT_EQ(home_.Read("SpeechPDA/Speech.zdb"), "the default voice") << n;
    }
    // Ends the test if the attempt with n = 100 still fails.
    ASSERT_LT(n, 100) << "the copy never succeeds";
  }
  // EXPECT_TRUE keeps a mismatch from printing two 100000-character strings.
  EXPECT_TRUE(home_.Read("SpeechPDA/Speech.zdb") == voice);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "SpeechPDA"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // No temporary or part file from the failed rounds may remain beside the two real files.
  EXPECT_EQ(left, (std::vector<std::string>{"GE.zdb", "Speech.zdb"}));
}

TEST_F(CopyListsTest, ALocalCopyNeverWritesThroughWhatSitsAtATemporaryName) {
  home_.Write("SpeechPDA/GE.zdb", "the German voice");
  home_.Write("SpeechPDA/Speech.zdb", "the default voice");
  home_.Write("elsewhere/precious", "untouched");
  home_.Write("elsewhere/precious2", "untouched too");
  const std::filesystem::path speech = home_.path() / "SpeechPDA";
  // A link at the part name earlier versions wrote, a link and a stale file
  // at names of the temporary naming, and a link that leads nowhere.
  std::filesystem::create_symlink(home_.path() / "elsewhere/precious",
                                  speech / "Speech.zdb.pqpart");
  // A link at a temporary-style name beside the target; writing through it would change precious2.
  std::filesystem::create_symlink(home_.path() / "elsewhere/precious2",
                                  speech / "Speech.zdb.0000abcd.klbtmp");
  // A link whose target does not exist; following it would create elsewhere/made, which must stay
  // missing.
  std::filesystem::create_symlink(home_.path() / "elsewhere/made", speech / "x.00000001.klbtmp");
  // A stale plain file at a temporary-style name.
  home_.Write("SpeechPDA/Speech.zdb.12345678.klbtmp", "half a copy");
  EXPECT_TRUE(ReplaceLocalFile((folder_ + "SpeechPDA\\GE.zdb").c_str(),
                               (folder_ + "SpeechPDA\\Speech.zdb").c_str()));
  EXPECT_EQ(home_.Read("SpeechPDA/Speech.zdb"), "the German voice");
  EXPECT_EQ(home_.Read("elsewhere/precious"), "untouched");
  EXPECT_EQ(home_.Read("elsewhere/precious2"), "untouched too");
  EXPECT_EQ(home_.Read("elsewhere/made"), "<missing>");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(speech)) {
    // Whether the link that leads nowhere stays is the file system's affair.
    if (entry.path().filename() != "x.00000001.klbtmp")
      left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  // Only the source and the replaced target may remain, so the link and the stale file at
  // temporary-style names must be gone as well.
  EXPECT_EQ(left, (std::vector<std::string>{"GE.zdb", "Speech.zdb"}));
}

}  // namespace
}  // namespace pelquin
