/*
 * Tests the Device file system as a device program sees it. The cases cover opening a device
 * folder, case-insensitive resolution of device paths to host paths, refusal of paths that could
 * leave the device, attributes and listings with cards merged into the root, and cards ejected by
 * editing device.ini. They also cover create, copy, move, replace and delete rules, refusals while
 * a file is open or a program is running, shortcuts, the log format and special folders. The
 * fixture's Attributes and Names helpers check the returned status while handing back the value.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/test_device.h"
#include "platform/unicode.h"

namespace platform {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  Device& dev() { return td_.device(); }
  uint32_t Attributes(std::u16string_view path, FsStatus expected = FsStatus::kOk) {
    // The sentinel is returned unchanged when GetAttributes does not fill it, so a failing call
    // does not pass as a match.
    uint32_t attributes = 0xDEAD;
    EXPECT_EQ(dev().GetAttributes(path, &attributes), expected) << Utf16ToUtf8(path);
    return attributes;
  }
  std::vector<std::u16string> Names(std::u16string_view pattern) {
    std::vector<FindEntry> entries;
    EXPECT_EQ(dev().Find(pattern, &entries), FsStatus::kOk);
    std::vector<std::u16string> names;
    for (const FindEntry& e : entries) names.push_back(e.name);
    return names;
  }
  TestDevice td_;
};

TEST(DeviceOpen, RefusesAFolderThatIsNotADevice) {
  std::string dir;
  ASSERT_TRUE(MakeUniqueTempDirectory("notdev-", &dir));
  auto refused = [&](const std::string& folder, StatusCode code, const std::string& says) {
    const Result<std::unique_ptr<Device>> opened = Device::Open(folder);
    ASSERT_FALSE(opened.ok()) << says;
    EXPECT_EQ(opened.status().code(), code) << opened.status().ToString();
    EXPECT_NE(opened.status().message().find(says), std::string::npos)
        << opened.status().ToString();
  };
  // The checks run in order. A folder without device.ini gives kInvalidArgument, as does one
  // without root. A bad value gives kCorrupt with its line number. A missing folder gives
  // kNotFound naming it.
  refused(dir, StatusCode::kInvalidArgument, "is not a device folder");
  ASSERT_TRUE(WriteFileAtomically(dir + "/device.ini", "[system]\n"));
  refused(dir, StatusCode::kInvalidArgument, "no root folder");
  ASSERT_TRUE(MakeDirectory(dir + "/root"));
  ASSERT_TRUE(WriteFileAtomically(dir + "/device.ini", "[display]\nwidth = wide\n"));
  refused(dir, StatusCode::kCorrupt, "device.ini: line 2: bad width");
  refused(dir + "/missing", StatusCode::kNotFound, dir + "/missing");
  RemoveTree(dir);
}

TEST_F(DeviceTest, ResolvesWithoutRegardToCaseAndKeepsTheCaseOfNewNames) {
  td_.Write("root/Windows/EXTERNAPI.DLL", "x");
  ResolvedPath r;
  ASSERT_EQ(dev().Resolve(u"\\windows\\ExternAPI.dll", &r), FsStatus::kOk);
  EXPECT_TRUE(r.exists);
  // An existing name resolves to its host spelling.
  EXPECT_EQ(r.host, td_.Host("root/Windows/EXTERNAPI.DLL"));
  ASSERT_EQ(dev().Resolve(u"/WINDOWS/New.Txt", &r), FsStatus::kOk);
  EXPECT_FALSE(r.exists);
  // A new name keeps the case it was given, forward slashes work as separators, and the parent
  // resolves case-insensitively.
  EXPECT_EQ(r.host, td_.Host("root/Windows/New.Txt"));
  ASSERT_EQ(dev().Resolve(u"\\storage card\\Kelbrin", &r), FsStatus::kOk);
  EXPECT_EQ(r.host, td_.Host("cards/Storage Card/Kelbrin"));
  // A card maps to its folder under cards, and r.card holds the configured spelling.
  EXPECT_EQ(r.card, u"Storage Card");
}

TEST_F(DeviceTest, PathsThatCouldLeaveTheDeviceDoNotResolve) {
  td_.Write("root/a/b.txt", "x");
  ResolvedPath r;
  // The rejected paths include dot parts (even "."), a relative path, an empty one, a path through
  // a file, a missing parent, a wildcard, and a climb out of a card.
  for (const char16_t* path :
       {u"\\a\\..\\..\\device.ini", u"\\..", u"\\a\\.\\b.txt", u"a\\b.txt", u"", u"\\a\\b.txt\\c",
        u"\\missing\\c", u"\\a\\b?.txt", u"\\Storage Card\\..\\..\\device.ini"}) {
    EXPECT_EQ(dev().Resolve(path, &r), FsStatus::kPathNotFound) << Utf16ToUtf8(path);
  }
}

TEST_F(DeviceTest, AttributesOfRootCardsFilesAndTrailingBackslashes) {
  td_.Write("root/Windows/file.txt", "x");
  td_.Write("cards/Storage Card/Kelbrin/Kelbrin.rdb", "x");
  EXPECT_EQ(Attributes(u"\\"), kAttributeDirectory);
  // A card and its form with a trailing backslash give the same attributes.
  EXPECT_EQ(Attributes(u"\\Storage Card"), 0x110u);
  EXPECT_EQ(Attributes(u"\\Storage Card\\"), 0x110u);
  EXPECT_EQ(Attributes(u"\\Windows"), Attributes(u"\\Windows\\"));
  EXPECT_EQ(Attributes(u"\\Windows\\file.txt"), kAttributeNormal);
  // A trailing backslash after a file is path-not-found, whereas a missing file is file-not-found.
  Attributes(u"\\Windows\\file.txt\\", FsStatus::kPathNotFound);
  Attributes(u"\\Windows\\none.txt", FsStatus::kFileNotFound);
  // A card's volume path has no attributes as a file.
  Attributes(u"\\Storage Card\\Vol:", FsStatus::kFileNotFound);
  ASSERT_TRUE(SetReadOnly(td_.Host("root/Windows/file.txt"), true));
  EXPECT_EQ(Attributes(u"\\WINDOWS\\FILE.TXT"), kAttributeReadOnly);
}

TEST_F(DeviceTest, RootListingMergesCardsAndIsSorted) {
  td_.Write("root/Windows/x", "");
  td_.Write("root/DiskOnChip/x", "");
  td_.Write("root/b.txt", "");
  td_.Write("root/Storage Card/shadowed", "");  // a root folder the card hides
  std::vector<FindEntry> entries;
  ASSERT_EQ(dev().Find(u"\\*", &entries), FsStatus::kOk);
  // There are four entries, not five: the card replaces the root folder of the same name. The
  // order ignores case, so "b.txt" comes before "DiskOnChip".
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, u"b.txt");
  EXPECT_EQ(entries[1].name, u"DiskOnChip");
  EXPECT_EQ(entries[1].attributes, kAttributeDirectory);
  EXPECT_EQ(entries[2].name, u"Storage Card");
  EXPECT_EQ(entries[2].attributes, 0x110u);
  EXPECT_EQ(entries[3].name, u"Windows");
  EXPECT_EQ(Names(u"\\*.TXT"), std::vector<std::u16string>{u"b.txt"});
  EXPECT_EQ(dev().Find(u"\\Missing\\*.*", &entries), FsStatus::kPathNotFound);
}

TEST_F(DeviceTest, EjectingACardInDeviceIniHidesItAtOnce) {
  td_.Write("cards/Storage Card/a", "");
  EXPECT_EQ(Attributes(u"\\Storage Card"), 0x110u);
  // device.ini is read again on use, so a card no longer listed disappears without reopening the
  // device.
  td_.Write("device.ini", "[system]\noem = X\n; no cards\n");
  Attributes(u"\\Storage Card", FsStatus::kFileNotFound);
  EXPECT_TRUE(Names(u"\\*").empty());
  td_.Write("device.ini", "[system]\nbroken line\n");
  // A device.ini that fails to parse is ignored, and the last good configuration stays in force.
  EXPECT_EQ(dev().config()->oem, u"X");  // the last good configuration stays
}

TEST_F(DeviceTest, FileOperationsFollowTheDeviceRules) {
  EXPECT_EQ(dev().CreateDirectory(u"\\Data"), FsStatus::kOk);
  // A name differing only in case counts as existing.
  EXPECT_EQ(dev().CreateDirectory(u"\\data"), FsStatus::kAlreadyExists);
  EXPECT_EQ(dev().CreateDirectory(u"\\x\\y"), FsStatus::kPathNotFound);
  auto opened_file = dev().Open(u"\\DATA\\One.bin", {true, Disposition::kCreateAlways, false});
  ASSERT_TRUE(opened_file.ok()) << opened_file.status().ToString();
  auto& file = *opened_file;
  ASSERT_TRUE(file->WriteAt("abc", 3, 0));
  file.reset();
  EXPECT_EQ(td_.Read("root/Data/One.bin"), "abc");
  // The final true refuses to copy over an existing target, which is matched whatever its case.
  EXPECT_EQ(dev().CopyFile(u"\\data\\one.bin", u"\\Storage Card\\two.bin", true), FsStatus::kOk);
  EXPECT_EQ(dev().CopyFile(u"\\data\\one.bin", u"\\Storage Card\\TWO.BIN", true),
            FsStatus::kAlreadyExists);
  // A move never replaces an existing file.
  EXPECT_EQ(dev().MoveFile(u"\\Storage Card\\two.bin", u"\\data\\one.bin"),
            FsStatus::kAlreadyExists);
  EXPECT_EQ(dev().MoveFile(u"\\Storage Card\\two.bin", u"\\data\\three.bin"), FsStatus::kOk);
  EXPECT_EQ(dev().RemoveDirectory(u"\\data"), FsStatus::kNotEmpty);
  ASSERT_TRUE(SetReadOnly(td_.Host("root/Data/three.bin"), true));
  EXPECT_EQ(dev().DeleteFile(u"\\data\\three.bin"), FsStatus::kAccessDenied);
  // A refusal names the device path, not the host file behind it.
  const Status read_only =
      dev().Open(u"\\data\\three.bin", {true, Disposition::kOpenExisting, false}).status();
  EXPECT_EQ(read_only.code(), StatusCode::kAccessDenied);
  EXPECT_EQ(read_only.ToString(), "cannot open \\data\\three.bin: access denied");
  const Status missing = dev().Open(u"\\data\\none.bin", {}).status();
  EXPECT_EQ(missing.code(), StatusCode::kNotFound);
  EXPECT_EQ(missing.file(), "\\data\\none.bin");
  EXPECT_EQ(dev().DeleteFile(u"\\data\\one.bin"), FsStatus::kOk);
  EXPECT_EQ(dev().DeleteFile(u"\\data\\one.bin"), FsStatus::kFileNotFound);
  // A card's own folder cannot be deleted.
  EXPECT_EQ(dev().DeleteFile(u"\\Storage Card"), FsStatus::kAccessDenied);
  EXPECT_FALSE(
      dev().Open(u"\\Storage Card\\Vol:", {false, Disposition::kOpenExisting, false}).ok());
}

TEST_F(DeviceTest, ReplaceKeepsTheExistingNameAndTellsLinks) {
  td_.Write("root/Data/One.bin", "old");
  td_.Write("root/Data/new.part", "new");
  // The target keeps its existing host spelling, and the source is used up, so the repeat below
  // finds no file.
  EXPECT_EQ(dev().ReplaceFile(u"\\data\\new.part", u"\\DATA\\ONE.BIN"), FsStatus::kOk);
  EXPECT_EQ(td_.Read("root/Data/One.bin"), "new");
  EXPECT_EQ(dev().ReplaceFile(u"\\data\\new.part", u"\\data\\One.bin"), FsStatus::kFileNotFound);
  // Replacing a directory is refused.
  EXPECT_EQ(dev().ReplaceFile(u"\\data\\One.bin", u"\\data"), FsStatus::kAccessDenied);
  ASSERT_EQ(::symlink(td_.Host("root/Data").c_str(), td_.Host("root/link").c_str()), 0);
  // A symbolic link to a folder reports the link bit besides the directory bit.
  EXPECT_EQ(Attributes(u"\\link"), kAttributeDirectory | kAttributeLink);
  EXPECT_EQ(Attributes(u"\\Data"), kAttributeDirectory);
}

TEST_F(DeviceTest, AFileOpenForReadingIsNeitherDeletedNorMovedNorCreatedOver) {
  td_.Write("cards/Storage Card/map.bin", "map");
  auto opened_reader =
      dev().Open(u"\\Storage Card\\map.bin", {false, Disposition::kOpenExisting, true});
  ASSERT_TRUE(opened_reader.ok()) << opened_reader.status().ToString();
  auto& reader = *opened_reader;
  // While the reader is open, deleting, moving and creating over the file are all refused, and its
  // content stays.
  EXPECT_EQ(dev().DeleteFile(u"\\Storage Card\\MAP.BIN"), FsStatus::kSharingViolation);
  EXPECT_EQ(dev().MoveFile(u"\\Storage Card\\map.bin", u"\\map.bin"), FsStatus::kSharingViolation);
  EXPECT_EQ(dev()
                .Open(u"\\Storage Card\\map.bin", {true, Disposition::kCreateAlways, true})
                .status()
                .code(),
            StatusCode::kBusy);
  EXPECT_EQ(td_.Read("cards/Storage Card/map.bin"), "map");
  reader.reset();
  // Once the reader is closed, the move goes through.
  EXPECT_EQ(dev().MoveFile(u"\\Storage Card\\map.bin", u"\\map.bin"), FsStatus::kOk);
}

TEST_F(DeviceTest, ARunningProgramsFileCannotBeWrittenDeletedOrMoved) {
  td_.Write("root/Windows/prog.exe", "x");
  const std::string lock = dev().ProgramLockPath(td_.Host("root/Windows/prog.exe"));
  ASSERT_TRUE(MakeDirectories(td_.Host("run/locks")));
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock hold = {};
  hold.l_type = F_RDLCK;
  // An OFD read lock on the program's lock file under run/locks marks the program as running.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &hold), 0);

  // While the lock is held, opening for writing is busy while opening for reading succeeds.
  EXPECT_EQ(
      dev().Open(u"\\windows\\PROG.EXE", {true, Disposition::kOpenExisting, false}).status().code(),
      StatusCode::kBusy);
  EXPECT_TRUE(dev().Open(u"\\windows\\PROG.EXE", {false, Disposition::kOpenExisting, false}).ok());
  EXPECT_EQ(dev().DeleteFile(u"\\Windows\\prog.exe"), FsStatus::kSharingViolation);
  EXPECT_EQ(dev().MoveFile(u"\\Windows\\prog.exe", u"\\p.exe"), FsStatus::kSharingViolation);
  td_.Write("root/new.exe", "y");
  EXPECT_EQ(dev().ReplaceFile(u"\\new.exe", u"\\Windows\\prog.exe"), FsStatus::kSharingViolation);
  EXPECT_EQ(td_.Read("root/Windows/prog.exe"), "x");
  ::close(fd);
  // Closing the descriptor drops the lock, so writing is allowed again.
  EXPECT_TRUE(dev().Open(u"\\windows\\PROG.EXE", {true, Disposition::kOpenExisting, false}).ok());
}

TEST_F(DeviceTest, ShortcutsAreLengthHashTarget) {
  ASSERT_EQ(dev().CreateDirectory(u"\\Windows"), FsStatus::kOk);
  const std::u16string target = u"\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\"";
  EXPECT_EQ(dev().CreateShortcut(u"\\Windows\\n.lnk", target), FsStatus::kOk);
  // The file holds the length, a '#', then the target. Here 46 is the number of characters in the
  // quoted target.
  EXPECT_EQ(td_.Read("root/Windows/n.lnk"), "46#" + Utf16ToUtf8(target));
  EXPECT_EQ(dev().CreateShortcut(u"\\Windows\\n.lnk", target), FsStatus::kAlreadyExists);
  std::u16string read;
  EXPECT_EQ(dev().ReadShortcut(u"\\windows\\N.LNK", &read), FsStatus::kOk);
  EXPECT_EQ(read, target);
  td_.Write("root/Windows/bad.lnk", "x#y");
  // A length that is not a number makes the shortcut unreadable, reported as kIoError.
  EXPECT_EQ(dev().ReadShortcut(u"\\Windows\\bad.lnk", &read), FsStatus::kIoError);
}

TEST_F(DeviceTest, LogLinesAreTabSeparatedAndNeverSplit) {
  dev().Log({"event", "Back\tLight\nChange", "set"});
  dev().Log({"exit", "\\Windows\\volctl.exe", "-1"});
  // Tabs and newlines inside a field become spaces, so each call yields exactly one line.
  EXPECT_EQ(td_.Log(), "event\tBack Light Change\tset\nexit\t\\Windows\\volctl.exe\t-1\n");
}

TEST_F(DeviceTest, SpecialFoldersComeFromTheProfile) {
  std::u16string path;
  EXPECT_TRUE(dev().SpecialFolder(kFolderProgramFiles, &path));
  EXPECT_EQ(path, u"\\Program Files");
  EXPECT_TRUE(dev().SpecialFolder(kFolderPrograms, &path));
  EXPECT_EQ(path, u"\\Windows\\Start Menu\\Programs");
  // An id the profile does not know returns false.
  EXPECT_FALSE(dev().SpecialFolder(99, &path));
  EXPECT_EQ(dev().SystemInfo().oem, u"Orvanta Unit K3");
}

}  // namespace
}  // namespace platform
