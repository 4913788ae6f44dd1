/*
 * Tests the file operations against a test device whose root and two cards map to host folders
 * under root/ and cards/. Each test runs with that device as the current file system. The tests
 * cover attribute lookups, tree deletion that stops at a read-only file, listings, path splitting,
 * the order of data folders, and copying and moving. A final sweep fails each file-system
 * operation in turn and requires that every failure is reported and that no file is left partial.
 */
#include "storage/file_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/faulty_file_system.h"
#include "platform/host_file.h"
#include "platform/test_device.h"

namespace fw {
namespace {

class FileOperationsTest : public ::testing::Test {
 protected:
  std::vector<std::string> DataFolderList(const char* name, int model) {
    std::vector<std::string> out;
    DataFolders(CNarrowString(name), model,
                [&](const CNarrowString& folder) { out.emplace_back(folder.View()); });
    return out;
  }
  // Two cards, "Storage Card" and "SD2", each mapped to a host folder under cards/.
  platform::TestDevice td_{"[cards]\nStorage Card = cards/Storage Card\nSD2 = cards/SD2\n"};
  // Declared after td_, so the device exists before it is installed. It stays current for the
  // fixture's lifetime.
  platform::ScopedFileSystem scope_{td_.device()};
};

TEST_F(FileOperationsTest, AttributesIgnoreATrailingBackslash) {
  td_.Write("root/Windows/a.txt", "x");
  uint32_t plain = 0, trailing = 0;
  ASSERT_TRUE(GetFileAttributes("\\Windows", &plain));
  ASSERT_TRUE(GetFileAttributes("\\Windows\\", &trailing));
  EXPECT_EQ(plain, trailing);
  EXPECT_TRUE(IsFolder("\\Windows\\"));
  EXPECT_TRUE(IsFile("\\windows\\A.TXT"));
  EXPECT_FALSE(IsFile("\\Windows"));
  EXPECT_FALSE(IsFolder("\\Windows\\b.txt"));
  ASSERT_TRUE(GetFileAttributes("\\Storage Card\\", &plain));
  // A card's attributes are exactly the card bits.
  EXPECT_EQ(plain, kFileAttributeCard);
  EXPECT_FALSE(GetFileAttributes("\\", &plain));  // nothing left to ask for
}

TEST_F(FileOperationsTest, DeletingATreeStopsAtAReadOnlyFile) {
  td_.Write("root/T/a.txt", "1");
  td_.Write("root/T/b/inner.txt", "2");
  td_.Write("root/T/c.txt", "3");
  td_.Write("root/T/d.txt", "4");
  ASSERT_TRUE(platform::SetReadOnly(td_.Host("root/T/c.txt"), true).ok());
  EXPECT_FALSE(DeleteFolderTree("\\T\\"));
  EXPECT_TRUE(IsFolder("\\T"));
  EXPECT_FALSE(IsFile("\\T\\a.txt"));  // enumerated before the read-only file
  EXPECT_FALSE(IsFolder("\\T\\b"));
  EXPECT_TRUE(IsFile("\\T\\c.txt"));
  EXPECT_TRUE(IsFile("\\T\\d.txt"));  // never reached

  ASSERT_TRUE(platform::SetReadOnly(td_.Host("root/T/c.txt"), false).ok());
  EXPECT_TRUE(DeleteFolderTree("\\T\\"));
  EXPECT_FALSE(IsFolder("\\T"));
  EXPECT_FALSE(DeleteFolderTree("\\T\\"));  // a missing folder is no success
  ASSERT_TRUE(CreateFolder("\\Empty"));
  EXPECT_TRUE(DeleteFolderTree("\\Empty\\"));
}

TEST_F(FileOperationsTest, ListsFoldersAndFileNames) {
  std::vector<CFolderEntry> entries;
  ASSERT_TRUE(CreateFolder("\\L"));
  EXPECT_FALSE(ListFolder("\\L", &entries));  // empty
  EXPECT_FALSE(ListFolder("\\None", &entries));
  td_.Write("root/L/b.snd", "");
  td_.Write("root/L/A.SND", "");
  td_.Write("root/L/sub.snd/x", "");
  ASSERT_TRUE(ListFolder("\\L", &entries));
  ASSERT_EQ(entries.size(), 3u);
  // The order expected is the one the test device enumerates in.
  EXPECT_EQ(entries[0].name.View(), "A.SND");
  EXPECT_EQ(entries[2].name.View(), "sub.snd");
  EXPECT_EQ(entries[2].attributes, kFileAttributeDirectory);
  // "sub.snd" matches the pattern too, but it is a folder and is skipped, which leaves two names.
  const auto names = ListFileNames("\\L\\", "*.snd");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].View(), "A.SND");
  EXPECT_EQ(names[1].View(), "b.snd");
}

TEST_F(FileOperationsTest, SplitsPathsAtBackslashOrColon) {
  const struct {
    const char* path;
    const char* folder;
    const char* file;
  } cases[] = {
      {"\\Storage Card\\Kelbrin\\Kelbrin.exe", "\\Storage Card\\Kelbrin", "Kelbrin.exe"},
      {"\\a.txt", "", "a.txt"},
      {"Vol:x", "Vol", "x"},
      {"plain", "", "plain"},
      {"\\dir\\", "\\dir", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path).View(), c.folder) << c.path;
    EXPECT_EQ(FilePart(c.path).View(), c.file) << c.path;
  }
}

TEST_F(FileOperationsTest, DataFoldersListTheProgramFolderAndEveryCard) {
  // A plain root folder is no card, so model 3 does not list it.
  td_.Write("root/DiskOnChip/x", "");  // a root folder, not a card
  td_.Write("cards/SD2/x", "");
  td_.Write("cards/Storage Card/x", "");
  td_.device().SetProgramPath(u"\\Storage Card\\Kelbrin\\Kelbrin.exe");
  // The program's folder comes first, then the cards in enumeration order. Model 3 gets no
  // DiskOnChip fallback.
  EXPECT_EQ(DataFolderList("OrvNav_Maps", 3),
            (std::vector<std::string>{"\\Storage Card\\Kelbrin\\OrvNav_Maps", "\\SD2\\OrvNav_Maps",
                                      "\\Storage Card\\OrvNav_Maps"}));
  // Model 4 adds the fallback at the end because no card is called DiskOnChip.
  EXPECT_EQ(DataFolderList("OrvNav_POIs", 4).back(), "\\DiskOnChip\\OrvNav_POIs");
}

TEST_F(FileOperationsTest, ACardNamedDiskOnChipInAnyCaseIsListedOnce) {
  td_.Write("device.ini", "[cards]\ndiskonCHIP = cards/doc\n");
  td_.Write("cards/doc/x", "");
  td_.device().SetProgramPath(u"\\diskonCHIP\\Kelbrin.exe");
  // The program's folder and the card give the same path. Model 5 gets no fallback, because the
  // card's name matches DiskOnChip without regard to case.
  EXPECT_EQ(DataFolderList("OrvNav_Maps", 5),
            (std::vector<std::string>{"\\diskonCHIP\\OrvNav_Maps", "\\diskonCHIP\\OrvNav_Maps"}));
}

TEST_F(FileOperationsTest, CopiesAndMovesFiles) {
  td_.Write("root/a.bin", "abc");
  EXPECT_TRUE(CopyFile("\\a.bin", "\\Storage Card\\b.bin", true));
  // fail_if_exists is true and b.bin now exists.
  EXPECT_FALSE(CopyFile("\\a.bin", "\\Storage Card\\b.bin", true));
  EXPECT_TRUE(MoveFile("\\Storage Card\\b.bin", "\\c.bin"));
  EXPECT_EQ(td_.Read("root/c.bin"), "abc");
  EXPECT_TRUE(DeleteFile("\\c.bin"));
  DeleteFileIfPresent("\\c.bin");
  EXPECT_FALSE(IsFile("\\c.bin"));
}

// Every file-system operation failing in turn under each main operation: the
// failure is reported, and the files are left whole (in one place, never a
// part).
TEST_F(FileOperationsTest, EveryFailingOperationIsReportedAndLeavesFilesWhole) {
  auto content = [&](const char* relative) {
    // An absent file reads as "<missing>".
    return platform::ReadWholeFile(td_.Host(relative)).value_or("<missing>");
  };
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::function<bool()> run;
    std::function<void()> check;
  } cases[] = {
      {"copy", [&] { td_.Write("root/a.bin", "abc"); },
       [] { return CopyFile("\\a.bin", "\\Storage Card\\b.bin", false); },
       [&] {
         EXPECT_EQ(content("root/a.bin"), "abc");
         // The copy must not leave a partial "ab" at the destination.
         EXPECT_NE(content("cards/Storage Card/b.bin"), "ab");
       }},
      {"move", [&] { td_.Write("root/a.bin", "abc"); },
       [] { return MoveFile("\\a.bin", "\\c.bin"); },
       [&] { EXPECT_NE(content("root/a.bin") == "abc", content("root/c.bin") == "abc"); }},
      {"delete a tree",
       [&] {
         td_.Write("root/T/a.txt", "1");
         td_.Write("root/T/b/inner.txt", "2");
         td_.Write("root/T/c.txt", "3");
       },
       [] { return DeleteFolderTree("\\T\\"); }, [&] { EXPECT_TRUE(IsFolder("\\T")); }},
  };
  for (const auto& c : cases) {
    int64_t total = 0;
    {
      c.prepare();
      platform::FaultyFileSystem counting(td_.device());
      platform::ScopedFileSystem use(counting);
      // A run with no faults must succeed, so that total counts the operations of a whole run.
      ASSERT_TRUE(c.run()) << c.what;
      total = counting.operations();
    }
    // Each fault run starts from the prepared files. Removal results are ignored, since the paths
    // may be absent.
    for (int64_t n = 0; n < total; ++n) {
      (void)platform::RemoveTree(td_.Host("root/T"));
      (void)platform::RemoveTree(td_.Host("root/c.bin"));
      (void)platform::RemoveTree(td_.Host("cards/Storage Card/b.bin"));
      c.prepare();
      bool ok = true;
      {
        platform::FaultyFileSystem faulty(td_.device());
        platform::ScopedFileSystem use(faulty);
        // Odd n fails with kIoError and even n with kDiskFull, so both statuses are exercised.
        faulty.FailAfter(n, n % 2 ? platform::FsStatus::kIoError : platform::FsStatus::kDiskFull);
        ok = c.run();
      }
      EXPECT_FALSE(ok) << c.what << ": operation " << n << " failed unreported";
      SCOPED_TRACE(std::string(c.what) + ": operation " + std::to_string(n));
      c.check();
    }
  }
}

}  // namespace
}  // namespace fw
