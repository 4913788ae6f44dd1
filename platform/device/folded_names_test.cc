/*
 * Tests FoldedNames on a fresh temporary host folder for each test, removed afterwards; Found
 * turns each lookup into the name found or a marker. Settle sleeps past kRacyNs so that the next
 * Find may remember the folder. The tests check that changes by others show once the folder's time
 * moves, and that BeforeChange/AfterChange and Made keep the remembered names current.
 */
#include "folded_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/host_file.h"

namespace platform {
namespace {

using Lookup = FoldedNames::Lookup;

class FoldedNamesTest : public ::testing::Test {
 protected:
  FoldedNamesTest() : dir_(MakeUniqueTempDirectory("folded-").value_or("")) {
    EXPECT_FALSE(dir_.empty());
  }
  ~FoldedNamesTest() override { (void)RemoveTree(dir_); }
  void Touch(const std::string& name) {
    ASSERT_TRUE(WriteFileAtomically(dir_ + "/" + name, "").ok());
  }
  std::string Found(std::u16string_view wanted) {
    std::string found;
    const Lookup lookup = names_.Find(dir_, wanted, &found);
    return lookup == Lookup::kFound     ? found
           : lookup == Lookup::kMissing ? "<missing>"
                                        : "<no folder>";
  }
  // Past the time in which a change could hide in the folder's time stamp.
  static void Settle() { usleep(FoldedNames::kRacyNs / 1000 + 10000); }

  std::string dir_;
  FoldedNames names_;
};

TEST_F(FoldedNamesTest, FindsTheSmallestNameOfAnyCase) {
  Touch("Readme.TXT");
  // Byte order puts "README.txt" before "Readme.TXT", since 'E' (0x45) sorts below 'e' (0x65).
  Touch("README.txt");
  Touch("other");
  const struct {
    std::u16string wanted;
    const char* found;
  } cases[] = {{u"readme.txt", "README.txt"}, {u"OTHER", "other"}, {u"none", "<missing>"}};
  // The first pass may fall within kRacyNs of the writes and so reads the folder; after Settle's
  // 30 ms (20000 + 10000 µs) the second pass can use what was remembered.
  for (int pass = 0; pass < 2; ++pass) {  // read, then remembered
    for (const auto& c : cases) EXPECT_EQ(Found(c.wanted), c.found) << pass;
    Settle();
  }
  std::string found;
  EXPECT_EQ(names_.Find(dir_ + "/none", u"x", &found), Lookup::kNoFolder);
}

TEST_F(FoldedNamesTest, ChangesByOthersShowOnceTheFolderChanged) {
  Touch("a");
  Settle();
  EXPECT_EQ(Found(u"B.BIN"), "<missing>");  // the folder is remembered now
  // Without a later tick the new file could leave the folder's time unchanged and go unseen.
  usleep(10000);                            // a later clock tick
  Touch("b.bin");
  EXPECT_EQ(Found(u"B.BIN"), "b.bin");
  ASSERT_TRUE(RemoveFile(dir_ + "/b.bin").ok());
  EXPECT_EQ(Found(u"B.BIN"), "<missing>");
}

TEST_F(FoldedNamesTest, TheDevicesOwnChangesKeepTheMemoryUpToDate) {
  Touch("a");
  Settle();
  EXPECT_EQ(Found(u"x.bin"), "<missing>");
  FoldedNames::Before before = names_.BeforeChange(dir_);
  Touch("X.BIN");
  names_.AfterChange(dir_, before, {}, "X.BIN");
  EXPECT_EQ(Found(u"x.bin"), "X.BIN");
  before = names_.BeforeChange(dir_);
  ASSERT_TRUE(RenamePath(dir_ + "/X.BIN", dir_ + "/y.bin").ok());
  names_.AfterChange(dir_, before, "X.BIN", "y.bin");
  EXPECT_EQ(Found(u"x.bin"), "<missing>");
  EXPECT_EQ(Found(u"Y.BIN"), "y.bin");

  ASSERT_TRUE(MakeDirectory(dir_ + "/new").ok());
  // The new folder starts out known and empty, so Find answers kMissing without reading it.
  names_.Made(dir_ + "/new");
  std::string found;
  EXPECT_EQ(names_.Find(dir_ + "/new", u"x", &found), Lookup::kMissing);
}

}  // namespace
}  // namespace platform
