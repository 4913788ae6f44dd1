/*
 * Tests the device link against a test RAPI library and its host-side device tree. They cover
 * choosing the library, filtering names, releasing the library when no device is found or a device
 * never answers, and file, folder, move, listing, shortcut, program start and lock-state
 * operations. Most tests connect through the `LinkTest` fixture and check either `td_`'s host
 * files or the log the library writes.
 */
#include "pelquin/device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "device_link_test_support.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

// Turns a list of narrow strings into plain strings so whole lists can be compared in one
// assertion.
std::vector<std::string> Texts(const std::vector<CNarrowString>& list) {
  std::vector<std::string> out;
  for (const CNarrowString& s : list) out.emplace_back(s.Text());
  return out;
}

TEST(RapiLibraryCandidates, TheOverrideOrTheProgramFolderThenTheSystem) {
  unsetenv("PELQUIN_RAPI");
  // The trailing backslash of the folder becomes a slash. An unset override and an empty one give
  // the same pair of candidates.
  EXPECT_EQ(RapiLibraryCandidates("/opt/pelquin\\"),
            (std::vector<std::string>{"/opt/pelquin/librapi.so", "librapi.so"}));
  setenv("PELQUIN_RAPI", "", 1);
  EXPECT_EQ(RapiLibraryCandidates("/opt/pelquin/"),
            (std::vector<std::string>{"/opt/pelquin/librapi.so", "librapi.so"}));
  setenv("PELQUIN_RAPI", "/x/lib.so", 1);
  EXPECT_EQ(RapiLibraryCandidates("/opt/pelquin\\"), std::vector<std::string>{"/x/lib.so"});
  unsetenv("PELQUIN_RAPI");
}

// The euro sign and é have a narrow form, while Ł and ź do not. Path characters, wildcards, the
// colon, a tab and the empty name are all refused.
TEST(DeviceSafeName, KeepsOnlyNamesThatStayThemselvesOnTheDevice) {
  const struct {
    std::u16string name;
    bool safe;
  } cases[] = {
      {u"Nuvexa.exe", true},
      {u"Caf\u00e9 \u20ac.poi", true},
      {u"\u0141\u00f3d\u017a.poi", false},
      {u"a\\b.poi", false},
      {u"a/b", false},
      {u"x?.poi", false},
      {u"*.poi", false},
      {u"a:b", false},
      {u"tab\there", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    CNarrowString narrow;
    EXPECT_EQ(DeviceSafeName(c.name, &narrow), c.safe) << fw::WideToUtf8(c.name);
  }
  CNarrowString narrow;
  ASSERT_TRUE(DeviceSafeName(u"Caf\u00e9.poi", &narrow));
  // é arrives as the single byte 0xE9 in the narrow result.
  EXPECT_EQ(std::string(narrow.Text()), "Caf\xe9.poi");
}

// With no candidate loadable, every call fails and the library log stays empty, which shows
// nothing reached a device.
TEST_F(LinkTest, WithoutTheLibraryNothingIsCalled) {
  link_ = fw::CRef<CDeviceLink>(new CDeviceLink({"/nonexistent/librapi.so", "no-such-librapi.so"}));
  EXPECT_FALSE(link_->LibraryPresent());
  EXPECT_EQ(link_->Connect(), ConnectResult::kNoLibrary);
  EXPECT_FALSE(link_->FileExists("\\Windows"));
  EXPECT_FALSE(link_->MakeFolders("\\a\\b"));
  EXPECT_TRUE(link_->ListStorageCards().empty());
  EXPECT_TRUE(link_->LinkFailed());
  EXPECT_EQ(link_->CopyFileToDevice(Local("x", "x"), "\\x", nullptr, false), kCopyDeviceFailed);
  EXPECT_EQ(td_.Log(), "");
}

// The probe loads the second candidate but leaves it unloaded. The log holds only the connect and
// disconnect, so the probe itself sent the device nothing.
TEST_F(LinkTest, LibraryPresentLoadsAndReleasesTheFirstThatLoads) {
  link_ = fw::CRef<CDeviceLink>(new CDeviceLink({"/nonexistent/librapi.so", KLB_RAPI_PATH}));
  EXPECT_TRUE(link_->LibraryPresent());
  EXPECT_FALSE(link_->library_loaded());
  EXPECT_EQ(link_->Connect(), ConnectResult::kConnected);
  EXPECT_TRUE(link_->connected());
  link_->Disconnect();
  EXPECT_FALSE(link_->library_loaded());
  EXPECT_EQ(td_.Log(), "rapi\tconnect\nrapi\tdisconnect\n");
}

TEST_F(LinkTest, NoDeviceReleasesTheLibrary) {
  // Without `RAPI_DEVICE`, the test library reports no device. `Connect` must then leave the
  // library unloaded.
  unsetenv("RAPI_DEVICE");
  link_ = fw::CRef<CDeviceLink>(new CDeviceLink({KLB_RAPI_PATH}));
  EXPECT_EQ(link_->Connect(), ConnectResult::kNoDevice);
  EXPECT_FALSE(link_->library_loaded());
  EXPECT_FALSE(link_->connected());
}

TEST_F(LinkTest, ADeviceThatNeverAnswersIsNoDeviceAfterTheWait) {
  setenv("RAPI_FAULT", "nosignal", 1);
  link_ = fw::CRef<CDeviceLink>(new CDeviceLink({KLB_RAPI_FAULTY_PATH}));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link_->Connect(), ConnectResult::kNoDevice);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait must last about `kConnectWaitMs`, allowing 50 ms of slack below and 3 s above.
  EXPECT_GE(waited, std::chrono::milliseconds(kConnectWaitMs - 50));
  EXPECT_LT(waited, std::chrono::milliseconds(kConnectWaitMs + 3000));
  EXPECT_FALSE(link_->library_loaded());
}

TEST_F(LinkTest, FilesFoldersAndMoves) {
  CDeviceLink& link = Connected();
  td_.Write("root/Windows/a.txt", "a");
  // Lookup ignores case: "A.TXT" finds "a.txt".
  EXPECT_TRUE(link.FileExists("\\Windows\\A.TXT"));
  EXPECT_FALSE(link.FileExists("\\Windows"));
  EXPECT_TRUE(link.IsDirectory("\\Windows"));
  EXPECT_FALSE(link.IsDirectory("\\Windows\\a.txt"));
  // Folders are made both with and without a leading backslash. Both forms land under the card.
  EXPECT_TRUE(link.MakeFolders("Storage Card\\OrvNav_Maps\\DEU"));
  EXPECT_TRUE(link.MakeFolders("\\Storage Card\\OrvNav_Maps\\DEU"));
  EXPECT_TRUE(platform::IsDirectory(td_.Host("cards/Storage Card/OrvNav_Maps/DEU")));
  EXPECT_FALSE(link.MakeFolders("\\Windows\\a.txt\\sub")) << "a file is in the way";

  td_.Write("root/Windows/b.txt", "b");
  EXPECT_TRUE(link.MoveFile("\\Windows\\b.txt", "\\Windows\\a.txt"))
      << "replaces the file in the way";
  EXPECT_EQ(td_.Read("root/Windows/a.txt"), "b");
  EXPECT_FALSE(link.MoveFile("\\Windows\\none", "\\Windows\\c.txt"));
  EXPECT_TRUE(link.DeleteFile("\\Windows\\a.txt"));
  // The second delete fails because the file is already gone.
  EXPECT_FALSE(link.DeleteFile("\\Windows\\a.txt"));
}

TEST_F(LinkTest, MovingByExtensionReplacesAndStopsAtAFailure) {
  CDeviceLink& link = Connected();
  td_.Write("root/Old/a.POI", "new a");
  td_.Write("root/Old/b.poi", "new b");
  td_.Write("root/Old/c.ppi", "c");
  td_.Write("root/Temp/a.POI", "old a");
  // The extension match ignores case, so "POI" finds both a.POI and b.poi. The existing
  // `Temp/a.POI` is replaced, and c.ppi stays behind.
  EXPECT_TRUE(link.MoveByExtension("\\Old", "POI", "\\Temp"));
  EXPECT_EQ(td_.Read("root/Temp/a.POI"), "new a");
  EXPECT_EQ(td_.Read("root/Temp/b.poi"), "new b");
  EXPECT_TRUE(platform::PathExists(td_.Host("root/Old/c.ppi")));
  // The destination folders `\Made\Here` are created on the way.
  EXPECT_TRUE(link.MoveByExtension("\\Old", "PPI", "\\Made\\Here"));
  EXPECT_EQ(td_.Read("root/Made/Here/c.ppi"), "c");
  EXPECT_TRUE(link.MoveByExtension("\\Nothing", "POI", "\\Temp")) << "nothing to move";

  td_.Write("root/Old/d.poi", "d");
  td_.Write("root/Old/e.poi", "e");
  // A folder named `d.poi` blocks the move of `d.poi`. The first failure stops the loop, so
  // `e.poi` is never moved.
  td_.Write("root/Temp/d.poi/inner", "");  // a folder in the way
  EXPECT_FALSE(link.MoveByExtension("\\Old", "POI", "\\Temp"));
  EXPECT_TRUE(platform::PathExists(td_.Host("root/Old/d.poi")));
  EXPECT_TRUE(platform::PathExists(td_.Host("root/Old/e.poi"))) << "the first failure stops";
}

TEST_F(LinkTest, ListingsLeaveOutFoldersAndNamesTheDeviceCannotPass) {
  CDeviceLink& link = Connected();
  td_.Write("root/Old/b.poi", "");
  td_.Write("root/Old/a.POI", "");
  // The name has no code page 1252 form, so it is left out of the listing.
  td_.Write("root/Old/\xc5\x81\xc3\xb3\x64\xc5\xba.poi", "");  // Łódź: no code page 1252 form
  td_.Write("root/Old/x.poi/inner", "");                       // a folder
  EXPECT_EQ(Texts(link.ListFiles("\\Old\\*.poi")),
            (std::vector<std::string>{"\\Old\\a.POI", "\\Old\\b.poi"}));
  EXPECT_TRUE(link.ListFiles("\\None\\*.poi").empty());

  (void)platform::MakeDirectories(td_.Host("cards/SD2"));
  (void)platform::MakeDirectories(td_.Host("root/Alpha"));
  // Folders under `cards/` are listed as storage cards. The plain root folder `Alpha` is not.
  EXPECT_EQ(Texts(link.ListStorageCards()), (std::vector<std::string>{"SD2", "Storage Card"}));
}

TEST_F(LinkTest, TheProductCardHasNuvexaAndKelbrinRdb) {
  CDeviceLink& link = Connected();
  (void)platform::MakeDirectories(td_.Host("cards/SD2"));
  // The card must have both a `Nuvexa` folder and a `Kelbrin.rdb` file. A `Kelbrin.rdb` that is a
  // folder does not count.
  EXPECT_EQ(std::string(link.FindProductCard().Text()), "");
  td_.Write("cards/SD2/Nuvexa/Common.zdb", "");
  EXPECT_EQ(std::string(link.FindProductCard().Text()), "") << "Nuvexa alone does not make it";
  td_.Write("cards/Storage Card/Nuvexa/Common.zdb", "");
  td_.Write("cards/Storage Card/Kelbrin/Kelbrin.rdb/inner", "");  // a folder, not the file
  EXPECT_EQ(std::string(link.FindProductCard().Text()), "");
  td_.Write("cards/SD2/Kelbrin/Kelbrin.rdb", "");
  EXPECT_EQ(std::string(link.FindProductCard().Text()), "SD2");
}

TEST_F(LinkTest, SpecialFoldersShortcutsAndProgramStarts) {
  CDeviceLink& link = Connected();
  EXPECT_EQ(std::string(link.ProgramFilesFolder().Text()), "\\Program Files");
  EXPECT_EQ(std::string(link.ProgramsFolder().Text()), "\\Windows\\Start Menu\\Programs");
  td_.Write("root/Windows/Start Menu/Programs/.keep", "");
  const CNarrowString lnk = "\\Windows\\Start Menu\\Programs\\Orvanta Navigation.lnk";
  // The target keeps its quotes, and reading the shortcut back gives it unchanged.
  EXPECT_TRUE(link.CreateShortcut(lnk, "\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\""));
  CNarrowString target;
  EXPECT_TRUE(link.ShortcutTarget(lnk, &target));
  EXPECT_EQ(std::string(target.Text()), "\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\"");
  EXPECT_FALSE(link.ShortcutTarget("\\Windows\\none.lnk", &target));

  td_.Write("root/Program Files/Orvanta/Navigation/Satquill.exe", "");
  EXPECT_TRUE(link.StartProgram("\\Program Files\\Orvanta\\Navigation\\Satquill.exe", "silent"));
  EXPECT_FALSE(link.StartProgram("\\Program Files\\none.exe", "silent"));
  // The started program and its argument appear in the library log.
  EXPECT_NE(td_.Log().find("start\t\\Program Files\\Orvanta\\Navigation\\Satquill.exe\tsilent\n"),
            std::string::npos);
}

TEST_F(LinkTest, LockedMeansARunningProgramNotAReadOnlyFile) {
  CDeviceLink& link = Connected();
  td_.WriteWaitingProgram("root/wait.exe");
  td_.Write("root/readonly.exe", "");
  ASSERT_EQ(::chmod(td_.Host("root/readonly.exe").c_str(), 0444), 0);
  // Before `wait.exe` starts, nothing holds it, so it is free. A read-only file and a missing file
  // also count as free.
  EXPECT_EQ(link.FileLockState("\\wait.exe"), LockState::kFree);
  ASSERT_TRUE(link.StartProgram("\\wait.exe", ""));
  EXPECT_EQ(link.FileLockState("\\wait.exe"), LockState::kLocked);
  EXPECT_EQ(link.FileLockState("\\readonly.exe"), LockState::kFree);
  EXPECT_EQ(link.FileLockState("\\none.exe"), LockState::kFree);
  td_.Write("root/go", "");
  LockState state = LockState::kLocked;
  // Polls every 10 ms for up to 3000 tries, about 30 s, until the program ends and frees the file.
  for (int i = 0; i < 3000 && state == LockState::kLocked; ++i) {
    usleep(10000);
    state = link.FileLockState("\\wait.exe");
  }
  EXPECT_EQ(state, LockState::kFree);
  link.Disconnect();
  // After `Disconnect` the library is gone. The first step of `FileLockState` then sees the link
  // as failed and reports the link as lost.
  EXPECT_EQ(link.FileLockState("\\wait.exe"), LockState::kLinkLost);
}

}  // namespace
}  // namespace pelquin
