#include "storage/replacement_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/device_faults.h"
#include "platform/host_file.h"
#include "platform/test_device.h"

namespace fw {
namespace {

using ::testing::ElementsAre;

class ReplacementFileTest : public ::testing::Test {
 protected:
  // The names in a host folder of the device, sorted.
  std::vector<std::string> Names(const std::string& relative) {
    std::vector<platform::HostEntry> entries;
    platform::ListDirectory(td_.Host(relative), &entries);
    std::vector<std::string> names;
    for (const platform::HostEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  static platform::Status WriteWhole(const CNarrowString& target, const std::string& data) {
    CReplacementFile file;
    if (platform::Status s = file.Create(target); !s.ok()) return s;
    if (file.Stream().Write(data.data(), static_cast<int32_t>(data.size())) !=
        static_cast<int64_t>(data.size())) {
      return platform::ToStatus(file.Stream().LastStatus(), "cannot write");
    }
    return file.Commit();
  }

  platform::TestDevice td_;
  platform::ScopedFileSystem scope_{td_.device()};
};

TEST_F(ReplacementFileTest, TheTargetChangesOnlyAtCommitAndNothingStaysBeside) {
  td_.Write("root/Data/a.bin", "old");
  CReplacementFile file;
  ASSERT_TRUE(file.Create("\\Data\\a.bin").ok());
  EXPECT_TRUE(IsTemporaryFileName(NarrowToWide(file.TemporaryPath()).View()))
      << file.TemporaryPath().View();
  file.Stream().Write("new", 3);
  EXPECT_EQ(td_.Read("root/Data/a.bin"), "old");
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(td_.Read("root/Data/a.bin"), "new");
  EXPECT_THAT(Names("root/Data"), ElementsAre("a.bin"));

  // Dropped, by Discard or by going out of scope: the target stays.
  {
    CReplacementFile dropped;
    ASSERT_TRUE(dropped.Create("\\Data\\a.bin").ok());
    dropped.Stream().Write("lost", 4);
  }
  ASSERT_TRUE(file.Create("\\Data\\b.bin").ok());
  file.Discard();
  EXPECT_EQ(td_.Read("root/Data/a.bin"), "new");
  EXPECT_THAT(Names("root/Data"), ElementsAre("a.bin"));

  // A target that cannot be replaced (a folder): the failure says so, and
  // the temporary file goes.
  const std::vector<std::string> root = Names("root");
  ASSERT_TRUE(file.Create("\\Data").ok());
  EXPECT_EQ(file.Commit().code(), platform::StatusCode::kAccessDenied);
  EXPECT_EQ(Names("root"), root);
}

TEST(TemporaryFileNames, FollowOneNamingOnly) {
  const struct {
    std::u16string_view name;
    bool temporary;
  } cases[] = {
      {u"a.bin.0badc0de.klbtmp", true},    {u"\\Data\\a.bin.0BADC0DE.KLBTMP", true},
      {u"x/.12345678.klbtmp", false},      {u"a.bin.klbtmp", false},
      {u"a.bin.1234567.klbtmp", false},    {u"a.bin.1234567g.klbtmp", false},
      {u"a.bin1.23456789.klbtmp", true},  // a target's name may end in a digit
      {u"a.bin.123456789.klbtmp", false},  {u"a.bin_12345678.klbtmp", false},
      {u"a.bin.12345678.klbtmp.x", false}, {u"a.bin.12345678.part", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary)
        << std::string(c.name.begin(), c.name.end());
  }
}

// What interrupted writes left in the folder goes before the next write
// there; everything else stays: other names, folders, a file that cannot be
// deleted, the unfinished file of a writer still at work, and what a link at
// such a name leads to.
TEST_F(ReplacementFileTest, LeftoversOfInterruptedWritesGoAndNothingElse) {
  for (const char* name : {"a.bin.0badc0de.klbtmp", "other.dat.12345678.KLBTMP", "a.bin.klbtmp",
                           "a.bin.1234567.klbtmp", "notes.txt", "locked.bin.00000001.klbtmp"}) {
    td_.Write(std::string("root/Data/") + name, "left");
  }
  ASSERT_TRUE(platform::MakeDirectory(td_.Host("root/Data/dir.00000002.klbtmp")));
  td_.Write("root/Data/ro.bin.00000003.klbtmp", "read-only");
  ASSERT_TRUE(platform::SetReadOnly(td_.Host("root/Data/ro.bin.00000003.klbtmp"), true));
  td_.Write("root/outside.bin", "must stay");
  ASSERT_EQ(::symlink(td_.Host("root/outside.bin").c_str(),
                      td_.Host("root/Data/link.bin.00000004.klbtmp").c_str()),
            0);
  auto writer = td_.device().Open(u"\\Data\\locked.bin.00000001.klbtmp",
                                  {true, platform::Disposition::kOpenExisting, false});
  ASSERT_TRUE(writer.ok()) << writer.status().ToString();

  ASSERT_TRUE(WriteWhole("\\Data\\a.bin", "new").ok());
  EXPECT_THAT(Names("root/Data"),
              ElementsAre("a.bin", "a.bin.1234567.klbtmp", "a.bin.klbtmp", "dir.00000002.klbtmp",
                          "locked.bin.00000001.klbtmp", "notes.txt", "ro.bin.00000003.klbtmp"));
  EXPECT_EQ(td_.Read("root/outside.bin"), "must stay");

  writer->reset();  // the writer has gone without finishing
  RemoveStaleTemporaryFiles("\\Data");
  EXPECT_THAT(Names("root/Data"),
              ElementsAre("a.bin", "a.bin.1234567.klbtmp", "a.bin.klbtmp", "dir.00000002.klbtmp",
                          "notes.txt", "ro.bin.00000003.klbtmp"));
}

// A card pulled at any operation of a write on it leaves the target whole
// (old or new) and may leave the temporary file; the next write there, with
// the card back, leaves none.
TEST_F(ReplacementFileTest, AWriteAfterACardWasPulledMidWriteRemovesWhatThatWriteLeft) {
  td_.Write("cards/Storage Card/PREFS.BIN", "old");
  const std::string data(70000, 'n');
  bool left_one = false;
  for (int64_t n = 1;; ++n) {
    platform::Status status;
    {
      platform::DeviceFaults faults(td_.device());
      faults.PullCardsBefore(n);
      platform::ScopedFileSystem pulled(faults);
      status = WriteWhole("\\Storage Card\\PREFS.BIN", data);
    }
    const std::string now = td_.Read("cards/Storage Card/PREFS.BIN");
    EXPECT_TRUE(now == "old" || now == data) << n;
    left_one = left_one || Names("cards/Storage Card").size() > 1;
    ASSERT_TRUE(WriteWhole("\\Storage Card\\PREFS.BIN", "old").ok()) << n;
    EXPECT_THAT(Names("cards/Storage Card"), ElementsAre("PREFS.BIN")) << n;
    if (status.ok()) break;
  }
  EXPECT_TRUE(left_one) << "no pull left a temporary file: the case is not exercised";
}

// With a sweep, a run that writes many files into one folder lists it
// once: what is left there later waits for the next run.
TEST_F(ReplacementFileTest, ASweepCleansEachFolderOncePerRun) {
  td_.Write("root/Data/a.bin.0badc0de.klbtmp", "left");
  CFolderSweep sweep;
  CReplacementFile file;
  ASSERT_TRUE(file.Create("\\Data\\a.bin", &sweep).ok());
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_THAT(Names("root/Data"), ElementsAre("a.bin"));
  td_.Write("root/Data/b.bin.0badc0de.klbtmp", "left later");
  ASSERT_TRUE(file.Create("\\Data\\c.bin", &sweep).ok());
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_THAT(Names("root/Data"), ElementsAre("a.bin", "b.bin.0badc0de.klbtmp", "c.bin"));
  ASSERT_TRUE(file.Create("\\Data\\c.bin").ok());
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_THAT(Names("root/Data"), ElementsAre("a.bin", "c.bin"));
}

}  // namespace
}  // namespace fw
