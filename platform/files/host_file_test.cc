/*
 * Exercises the host file layer inside a fresh temporary folder made in SetUp and removed in
 * TearDown, so each test starts empty and every path lies under dir_. The tests cover open
 * failures with their codes and error numbers, positioned reads and truncation, per-open-file
 * advisory locks, sorted listings and tree removal, and the replace-only-at-commit rule of
 * AtomicFileWriter and WriteFileAtomically. Read and Count turn failures into plain values, so a
 * failing check shows a value instead of stopping the test.
 */
#include "platform/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>

namespace platform {
namespace {

class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::string> made = MakeUniqueTempDirectory("hostfile-");
    ASSERT_TRUE(made.ok()) << made.status().ToString();
    dir_ = *made;
  }
  void TearDown() override { EXPECT_TRUE(RemoveTree(dir_).ok()); }
  std::string Read(const std::string& path) {
    Result<std::string> text = ReadWholeFile(path);
    // A failed read comes back as its message in angle brackets, so a comparison with the expected
    // content prints why the read failed.
    return text.ok() ? *text : "<" + text.status().message() + ">";
  }
  size_t Count(const std::string& path) {
    Result<std::vector<HostEntry>> entries = ListDirectory(path);
    // Zero on failure, which a check cannot tell from an empty folder; every caller expects at
    // least one entry.
    return entries.ok() ? entries->size() : 0;
  }
  std::string dir_;
};

TEST_F(HostFileTest, WritesReadsTruncatesAndReportsErrors) {
  HostFile f;
  const Status missing = f.Open(dir_ + "/missing", Access::kRead, Disposition::kOpenExisting);
  EXPECT_EQ(missing.code(), StatusCode::kNotFound);
  EXPECT_EQ(missing.message(), "cannot open " + dir_ + "/missing: No such file or directory");
  EXPECT_EQ(f.error(), ENOENT);
  ASSERT_TRUE(f.Open(dir_ + "/a.bin", Access::kReadWrite, Disposition::kCreateNew).ok());
  EXPECT_EQ(f.Write("hello world", 11), 11);
  EXPECT_EQ(f.Size(), 11);
  char buf[16] = {};
  // Reading 16 bytes from offset 6 of the 11 written leaves only 5, a short read at the end; buf
  // starts zeroed, so its sixth byte ends the string.
  EXPECT_EQ(f.ReadAt(buf, sizeof buf, 6), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_TRUE(f.Truncate(5).ok());
  EXPECT_EQ(f.Size(), 5);
  // kCreateNew made the file, so the open saw 0; neither the Write nor the Truncate changes that
  // value.
  EXPECT_EQ(f.SizeAtOpen(), 0) << "the size the open found, not the size now";
  f.Close();
  // Close resets it to -1; the reopen below then sees the truncated 5.
  EXPECT_EQ(f.SizeAtOpen(), -1);
  ASSERT_TRUE(f.Open(dir_ + "/a.bin", Access::kRead, Disposition::kOpenExisting).ok());
  EXPECT_EQ(f.SizeAtOpen(), 5);
  f.Close();
  HostFile again;
  EXPECT_EQ(again.Open(dir_ + "/a.bin", Access::kReadWrite, Disposition::kCreateNew).code(),
            StatusCode::kAlreadyExists);
  EXPECT_EQ(again.error(), EEXIST);
  // A folder opened for reading is refused as kAccessDenied rather than opened.
  EXPECT_EQ(again.Open(dir_, Access::kRead, Disposition::kOpenExisting).code(),
            StatusCode::kAccessDenied);
}

// The old file stays whole until Commit; a writer dropped before leaves it
// and no temporary file behind.
TEST_F(HostFileTest, AtomicWriterReplacesTheFileOnlyAtCommit) {
  const std::string path = dir_ + "/out.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "old").ok());
  {
    // Dropped at the closing brace without Commit: the pending piece must vanish and the old
    // content stay.
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path).ok());
    ASSERT_TRUE(writer.Write("new, ").ok());
    EXPECT_EQ(Read(path), "old");
  }
  // One entry, out.txt: the dropped writer left no temporary file beside it.
  EXPECT_EQ(Count(dir_), 1u);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path).ok());
  ASSERT_TRUE(writer.Write("new, ").ok() && writer.Write("in pieces").ok());
  ASSERT_TRUE(writer.Commit().ok());
  EXPECT_EQ(Read(path), "new, in pieces");
  AtomicFileWriter nowhere;
  const Status failed = nowhere.Open(dir_ + "/missing/out.txt");
  EXPECT_EQ(failed.code(), StatusCode::kNotFound);
  EXPECT_EQ(failed.message(),
            "cannot write " + dir_ + "/missing/out.txt: No such file or directory");
  EXPECT_EQ(nowhere.Write("x").message(), failed.message()) << "the first failure sticks";
  EXPECT_EQ(nowhere.Commit().message(), failed.message());
  EXPECT_EQ(AtomicFileWriter().Write("x").code(), StatusCode::kInvalidArgument);
}

TEST_F(HostFileTest, LocksBelongToEachOpenFile) {
  const std::string path = dir_ + "/locked.bin";
  // Three separate opens of one path in one process: their locks conflict as they would between
  // processes.
  HostFile a, b, c;
  ASSERT_TRUE(a.Open(path, Access::kReadWrite, Disposition::kCreateNew).ok());
  ASSERT_TRUE(b.Open(path, Access::kRead, Disposition::kOpenExisting).ok());
  ASSERT_TRUE(c.Open(path, Access::kRead, Disposition::kOpenExisting).ok());
  EXPECT_TRUE(a.TryLock(HostFile::Lock::kShared).ok());
  EXPECT_TRUE(b.TryLock(HostFile::Lock::kShared).ok());
  EXPECT_EQ(c.TryLock(HostFile::Lock::kExclusive).code(), StatusCode::kBusy);
  EXPECT_TRUE(a.TryLock(HostFile::Lock::kNone).ok());
  EXPECT_TRUE(b.TryLock(HostFile::Lock::kNone).ok());
  // Once both shared holders release with kNone, the exclusive lock is granted, and it in turn
  // refuses a's shared request.
  EXPECT_TRUE(c.TryLock(HostFile::Lock::kExclusive).ok());
  EXPECT_EQ(a.TryLock(HostFile::Lock::kShared).code(), StatusCode::kBusy);
}

TEST_F(HostFileTest, ListsSortedAndRemovesTrees) {
  // Makes b, b/c and b/c/d; d lies below c, so the listing of b holds three entries.
  ASSERT_TRUE(MakeDirectories(dir_ + "/b/c/d").ok());
  ASSERT_TRUE(WriteFileAtomically(dir_ + "/b/z.txt", "z").ok());
  ASSERT_TRUE(WriteFileAtomically(dir_ + "/b/a.txt", "a").ok());
  ASSERT_TRUE(SetReadOnly(dir_ + "/b/a.txt", true).ok());
  Result<std::vector<HostEntry>> listed = ListDirectory(dir_ + "/b");
  ASSERT_TRUE(listed.ok());
  const std::vector<HostEntry>& entries = *listed;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_TRUE(entries[0].read_only);
  EXPECT_EQ(entries[1].name, "c");
  EXPECT_TRUE(entries[1].directory);
  EXPECT_EQ(entries[2].name, "z.txt");
  EXPECT_EQ(Read(dir_ + "/b/z.txt"), "z");
  Result<HostEntry> facts = StatPath(dir_ + "/b/z.txt");
  ASSERT_TRUE(facts.ok());
  EXPECT_EQ(facts->name, "z.txt");
  EXPECT_EQ(facts->size, 1);
  // b still holds entries, so RemoveDirectory refuses with kNotEmpty while RemoveTree succeeds;
  // removing the same tree again is ok.
  EXPECT_EQ(RemoveDirectory(dir_ + "/b").code(), StatusCode::kNotEmpty);
  EXPECT_TRUE(RemoveTree(dir_ + "/b").ok());
  EXPECT_FALSE(PathExists(dir_ + "/b"));
  EXPECT_TRUE(RemoveTree(dir_ + "/b").ok());
}

// Callers tell a missing file from a missing folder on the way, and a folder
// in the way, by code; the message names the path.
TEST_F(HostFileTest, FailuresKeepTheKindAndNameThePath) {
  ASSERT_TRUE(WriteFileAtomically(dir_ + "/file", "x").ok());
  // Paired by index with codes below: a missing file, a file used as a folder on the way, a folder
  // made over a file, a folder removed as a file, a missing folder listed, a missing file read,
  // and parents made through a file.
  const Status kinds[] = {
      StatPath(dir_ + "/none").status(),      StatPath(dir_ + "/file/x").status(),
      MakeDirectory(dir_ + "/file"),          RemoveFile(dir_),
      ListDirectory(dir_ + "/none").status(), ReadWholeFile(dir_ + "/none").status(),
      MakeDirectories(dir_ + "/file/a/b"),
  };
  const StatusCode codes[] = {
      StatusCode::kNotFound,      StatusCode::kPathNotFound, StatusCode::kAlreadyExists,
      StatusCode::kAccessDenied,  StatusCode::kNotFound,     StatusCode::kNotFound,
      StatusCode::kAlreadyExists,
  };
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(kinds[i].code(), codes[i]) << i;
  EXPECT_EQ(ReadWholeFile(dir_ + "/none").status().message(),
            "cannot read " + dir_ + "/none: No such file or directory");
  // The message names the full requested path, not the file that blocks a parent.
  EXPECT_EQ(MakeDirectories(dir_ + "/file/a/b").message(),
            "cannot create " + dir_ + "/file/a/b: File exists")
      << "a file in the way of a parent";
  EXPECT_EQ(RenamePath(dir_ + "/none", dir_ + "/to").message(),
            "cannot rename " + dir_ + "/none to " + dir_ + "/to: No such file or directory");
}

TEST_F(HostFileTest, AtomicWritesKeepTheModeAndReportFailures) {
  const std::string path = dir_ + "/state.ini";
  ASSERT_TRUE(WriteFileAtomically(path, "one").ok());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and restored at once; with a mask
  // of 022 the new file must be 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "a new file gets what the mask leaves";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "two").ok());
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(path), "two");

  EXPECT_EQ(WriteFileAtomically(dir_ + "/missing/x", "x").code(), StatusCode::kNotFound);
  ASSERT_TRUE(MakeDirectory(dir_ + "/folder").ok());
  EXPECT_FALSE(WriteFileAtomically(dir_ + "/folder", "x").ok()) << "a folder is not replaced";
  // Two entries, state.ini and folder: neither the successes nor the failures left a temporary
  // file.
  EXPECT_EQ(Count(dir_), 2u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace platform
