#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeUniqueTempDirectory("hostfile-", &dir_)); }
  void TearDown() override { RemoveTree(dir_); }
  std::string dir_;
};

TEST_F(HostFileTest, WritesReadsTruncatesAndReportsErrors) {
  HostFile f;
  EXPECT_FALSE(f.Open(dir_ + "/missing", Access::kRead, Disposition::kOpenExisting));
  EXPECT_EQ(f.error(), ENOENT);
  ASSERT_TRUE(f.Open(dir_ + "/a.bin", Access::kReadWrite, Disposition::kCreateNew));
  EXPECT_EQ(f.Write("hello world", 11), 11);
  EXPECT_EQ(f.Size(), 11);
  char buf[16] = {};
  EXPECT_EQ(f.ReadAt(buf, sizeof buf, 6), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_TRUE(f.Truncate(5));
  EXPECT_EQ(f.Size(), 5);
  f.Close();
  HostFile again;
  EXPECT_FALSE(again.Open(dir_ + "/a.bin", Access::kReadWrite, Disposition::kCreateNew));
  EXPECT_EQ(again.error(), EEXIST);
  EXPECT_FALSE(again.Open(dir_, Access::kRead, Disposition::kOpenExisting));
}

// The old file stays whole until Commit; a writer dropped before leaves it
// and no temporary file behind.
TEST_F(HostFileTest, AtomicWriterReplacesTheFileOnlyAtCommit) {
  const std::string path = dir_ + "/out.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("new, "));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, &text));
    EXPECT_EQ(text, "old");
  }
  std::vector<HostEntry> entries;
  ASSERT_TRUE(ListDirectory(dir_, &entries));
  EXPECT_EQ(entries.size(), 1u);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("new, ") && writer.Write("in pieces"));
  ASSERT_TRUE(writer.Commit());
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(text, "new, in pieces");
  AtomicFileWriter nowhere;
  EXPECT_FALSE(nowhere.Open(dir_ + "/missing/out.txt"));
  EXPECT_EQ(nowhere.error(), ENOENT);
  EXPECT_FALSE(nowhere.Write("x") || nowhere.Commit());
}

TEST_F(HostFileTest, LocksBelongToEachOpenFile) {
  const std::string path = dir_ + "/locked.bin";
  HostFile a, b, c;
  ASSERT_TRUE(a.Open(path, Access::kReadWrite, Disposition::kCreateNew));
  ASSERT_TRUE(b.Open(path, Access::kRead, Disposition::kOpenExisting));
  ASSERT_TRUE(c.Open(path, Access::kRead, Disposition::kOpenExisting));
  EXPECT_TRUE(a.TryLock(HostFile::Lock::kShared));
  EXPECT_TRUE(b.TryLock(HostFile::Lock::kShared));
  EXPECT_FALSE(c.TryLock(HostFile::Lock::kExclusive));
  EXPECT_TRUE(a.TryLock(HostFile::Lock::kNone));
  EXPECT_TRUE(b.TryLock(HostFile::Lock::kNone));
  EXPECT_TRUE(c.TryLock(HostFile::Lock::kExclusive));
  EXPECT_FALSE(a.TryLock(HostFile::Lock::kShared));
}

TEST_F(HostFileTest, ListsSortedAndRemovesTrees) {
  ASSERT_TRUE(MakeDirectories(dir_ + "/b/c/d"));
  ASSERT_TRUE(WriteFileAtomically(dir_ + "/b/z.txt", "z"));
  ASSERT_TRUE(WriteFileAtomically(dir_ + "/b/a.txt", "a"));
  ASSERT_TRUE(SetReadOnly(dir_ + "/b/a.txt", true));
  std::vector<HostEntry> entries;
  ASSERT_TRUE(ListDirectory(dir_ + "/b", &entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_TRUE(entries[0].read_only);
  EXPECT_EQ(entries[1].name, "c");
  EXPECT_TRUE(entries[1].directory);
  EXPECT_EQ(entries[2].name, "z.txt");
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir_ + "/b/z.txt", &text));
  EXPECT_EQ(text, "z");
  EXPECT_TRUE(RemoveTree(dir_ + "/b"));
  EXPECT_FALSE(PathExists(dir_ + "/b"));
  EXPECT_TRUE(RemoveTree(dir_ + "/b"));
}

TEST_F(HostFileTest, AtomicWritesKeepTheModeAndReportFailures) {
  const std::string path = dir_ + "/state.ini";
  ASSERT_TRUE(WriteFileAtomically(path, "one"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "a new file gets what the mask leaves";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "two"));
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(text, "two");

  int error = 0;
  EXPECT_FALSE(WriteFileAtomically(dir_ + "/missing/x", "x", &error));
  EXPECT_EQ(error, ENOENT);
  ASSERT_TRUE(MakeDirectory(dir_ + "/folder"));
  EXPECT_FALSE(WriteFileAtomically(dir_ + "/folder", "x", &error)) << "a folder is not replaced";
  std::vector<HostEntry> entries;
  ASSERT_TRUE(ListDirectory(dir_, &entries));
  EXPECT_EQ(entries.size(), 2u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace platform
