/*
 * Tests a fault wrapper around a test device: it can pull the storage cards from a numbered
 * operation on, make the disk full from a numbered write on, and read those faults from a spec
 * string or from CEDEV_FAULT in a device program. The fixture puts one file on the card and one in
 * the flash root, and routes every call through `faults_` so that each one counts. The `// 1`, `//
 * 2` comments in the tests number the counted calls, so adding or removing a call shifts every
 * later fault.
 */
#include "platform/device_faults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/device_program.h"
#include "platform/test_device.h"

namespace platform {
namespace {

class DeviceFaultsTest : public ::testing::Test {
 protected:
  DeviceFaultsTest() {
    td_.Write("cards/Storage Card/data.bin", "card data");
    td_.Write("root/flash.bin", "flash data");
  }
  Result<std::unique_ptr<File>> OpenRead(const char16_t* path) {
    return faults_.Open(path, {false, Disposition::kOpenExisting, false});
  }

  TestDevice td_;
  DeviceFaults faults_{td_.device()};
};

TEST_F(DeviceFaultsTest, APulledCardIsGoneFromItsOperationOnWhileTheFlashStays) {
  // Calls 1 to 3 still see the card and call 4 is the first without it: the open, the first read
  // and the first Find succeed, and the second read fails.
  faults_.PullCardsBefore(4);
  Result<std::unique_ptr<File>> opened = OpenRead(u"\\Storage Card\\data.bin");  // 1
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<File> card = std::move(*opened);
  char buffer[16];
  EXPECT_EQ(card->ReadAt(buffer, 4, 0), 4);  // 2
  std::vector<FindEntry> entries;
  // Before the pull the root lists two entries. After it, only flash.bin is left, so the other
  // entry is the card's folder.
  ASSERT_EQ(faults_.Find(u"\\*", &entries), FsStatus::kOk);  // 3
  EXPECT_EQ(entries.size(), 2u);
  // A handle opened before the pull fails from then on and keeps kIoError as its status.
  EXPECT_EQ(card->ReadAt(buffer, 4, 0), -1);  // 4: the card went
  EXPECT_EQ(card->status(), FsStatus::kIoError);
  const Result<std::unique_ptr<File>> gone = OpenRead(u"\\Storage Card\\data.bin");
  EXPECT_EQ(gone.status().code(), StatusCode::kPathNotFound);
  EXPECT_EQ(gone.status().ToString(), "cannot open \\Storage Card\\data.bin: path not found");
  uint32_t attributes = 0;
  // The card's folder, spelled here in upper case, is reported as missing rather than as an I/O
  // error.
  EXPECT_EQ(faults_.GetAttributes(u"\\STORAGE CARD", &attributes), FsStatus::kPathNotFound);
  ASSERT_EQ(faults_.Find(u"\\*", &entries), FsStatus::kOk);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"flash.bin");
  EXPECT_EQ(faults_.CopyFile(u"\\flash.bin", u"\\Storage Card\\x.bin", false),
            FsStatus::kPathNotFound);
  Result<std::unique_ptr<File>> flash = OpenRead(u"\\flash.bin");
  ASSERT_TRUE(flash.ok()) << flash.status().ToString();
  EXPECT_EQ((*flash)->ReadAt(buffer, 5, 0), 5);
  // Counted calls: open 1, read 2, Find 3, read 4, open 5, GetAttributes 6, Find 7, CopyFile 8,
  // open 9, read 10. Failed calls count too.
  EXPECT_EQ(faults_.operations(), 10);
}

TEST_F(DeviceFaultsTest, TheDiskIsFullFromTheNthWriteOn) {
  // Writes 1 and 2 succeed and every write from the third on fails. The create-open is not
  // counted, and a whole CopyFile counts as one write.
  faults_.FullFromWrite(3);
  Result<std::unique_ptr<File>> opened =
      faults_.Open(u"\\new.bin", {true, Disposition::kCreateAlways, false});
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<File>& file = *opened;
  EXPECT_TRUE(file->WriteAt("ab", 2, 0));                                            // write 1
  EXPECT_EQ(faults_.CopyFile(u"\\flash.bin", u"\\copy.bin", false), FsStatus::kOk);  // write 2
  EXPECT_FALSE(file->WriteAt("cd", 2, 2));                                           // write 3
  EXPECT_EQ(file->status(), FsStatus::kDiskFull);
  EXPECT_EQ(faults_.CopyFile(u"\\flash.bin", u"\\copy2.bin", false), FsStatus::kDiskFull);
  // The failed third write leaves the file as the first write made it.
  EXPECT_EQ(td_.Read("root/new.bin"), "ab");
  EXPECT_EQ(td_.Read("root/copy.bin"), "flash data");
  // Both failed writes are counted: 2 good plus 2 refused.
  EXPECT_EQ(faults_.writes(), 4);
}

// Valid specs are comma-separated key=count pairs with a positive count. A zero count, a missing
// count, trailing characters, an unknown key or a missing '=' each give kInvalidArgument.
TEST(DeviceFaults, TheEnvironmentNamesTheFaults) {
  TestDevice td;
  const struct {
    const char* spec;
    bool ok;
  } cases[] = {
      {"pull-card=7", true}, {"full-at=1,pull-card=2", true}, {"pull-card=0", false},
      {"pull-card=", false}, {"pull-card=3x", false},         {"eject=1", false},
      {"pull-card", false},
  };
  for (const auto& c : cases) {
    DeviceFaults faults(td.device());
    const Status configured = faults.Configure(c.spec);
    EXPECT_EQ(configured.ok(), c.ok) << c.spec << ": " << configured.ToString();
    if (!c.ok) {
      EXPECT_EQ(configured.code(), StatusCode::kInvalidArgument) << c.spec;
    }
  }
  // A device program takes them from CEDEV_FAULT.
  setenv("CEDEV_DEVICE", td.folder().c_str(), 1);
  // A count of 1 pulls the card before the program's first call, so its first lookup already
  // misses.
  setenv("CEDEV_FAULT", "pull-card=1", 1);
  {
    DeviceProgram program;
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    const Status started = program.Start(1, argv);
    ASSERT_TRUE(started.ok()) << started.ToString();
    uint32_t attributes = 0;
    EXPECT_EQ(CurrentFileSystem().GetAttributes(u"\\Storage Card", &attributes),
              FsStatus::kPathNotFound);
    program.Finish(0);
  }
  // An unknown key makes Start itself fail, and the message names the key.
  setenv("CEDEV_FAULT", "nothing=1", 1);
  {
    DeviceProgram program;
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    const Status started = program.Start(1, argv);
    EXPECT_EQ(started.code(), StatusCode::kInvalidArgument);
    EXPECT_NE(started.message().find("nothing"), std::string::npos) << started.ToString();
  }
  // Cleared so that later tests in the same process start without faults.
  unsetenv("CEDEV_FAULT");
  unsetenv("CEDEV_DEVICE");
}

}  // namespace
}  // namespace platform
