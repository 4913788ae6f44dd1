/*
 * Exercises CFileStream and CBufferedFileStream against a test device installed as the process
 * file system for each test. Results are checked both through the stream and by reading the stored
 * file from the device, which shows what a buffered stream has actually written. Raising is
 * observed by installing a handler that throws, and a faulty file system wrapped around the device
 * supplies a full disk.
 */
#include "storage/file_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/faulty_file_system.h"
#include "platform/test_device.h"

namespace fw {
namespace {

struct Raised {
  uint32_t code;
};
// Throws instead of returning, so a raised error ends only the enclosing try block.
[[noreturn]] void ThrowingHandler(uint32_t code) { throw Raised{code}; }

class FileStreamTest : public ::testing::Test {
 protected:
  // Byte i is (i * 131 + seed) % 251, e.g. byte 2 with seed 0 is 11; the 251-byte period does not
  // divide 65536, so bytes displaced by a whole window differ.
  std::string Pattern(size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
      s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) % 251);
    return s;
  }
  // The size stored on the device, which leaves out data still held in a window.
  size_t HostSize(const char* card_file) {
    return td_.Read(std::string("cards/Storage Card/") + card_file).size();
  }

  platform::TestDevice td_;
  // Declared after td_, so the device exists before it is installed.
  platform::ScopedFileSystem scope_{td_.device()};
};

TEST_F(FileStreamTest, CreatesWritesSeeksAndReadsBack) {
  auto s = MakeRef<CFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\a.bin", false));
  EXPECT_EQ(s->Write("hello world", 11), 11);
  EXPECT_EQ(s->Write("x", 0), 11);
  EXPECT_EQ(s->Size(), 11);
  s->Seek(6);
  char buf[16] = {};
  EXPECT_EQ(s->Read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(s->Read(buf, 16), 0);  // at the end: no failure
  EXPECT_FALSE(s->Failed());
  // Position 11 is pulled in to the new size.
  s->SetSize(4);
  EXPECT_EQ(s->Position(), 4);
  EXPECT_EQ(s->Size(), 4);
  s->Close();
  EXPECT_FALSE(s->IsOpen());
  EXPECT_TRUE(s->Path().IsEmpty());
  // A different letter case still finds the file on this device.
  s->Open("\\STORAGE CARD\\A.BIN", true, true);
  ASSERT_FALSE(s->Failed());
  EXPECT_EQ(s->Size(), 4);
  s->Write("zz", 2);
  EXPECT_TRUE(s->Failed());  // opened read-only
  EXPECT_EQ(s->Read(buf, 0), 0);
  EXPECT_FALSE(s->Failed());  // the next operation clears the flag
}

TEST_F(FileStreamTest, SeekingAnEmptyFileOrBackwardsBeyondTheStartFails) {
  auto s = MakeRef<CFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\empty.bin", true));
  // Seeking to 1 in an empty file is past its end and leaves the position at 0.
  s->Seek(1);
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->Position(), 0);
  // The same position: the call only clears the flag.
  s->Seek(0);
  EXPECT_FALSE(s->Failed());
  s->Seek(-1);
  EXPECT_TRUE(s->Failed());
}

TEST_F(FileStreamTest, FailuresSetTheFlagOrRaiseWhenAskedTo) {
  auto quiet = MakeRef<CFileStream>();
  EXPECT_FALSE(quiet->Create("\\Missing Folder\\a.bin", false));
  EXPECT_TRUE(quiet->Failed());
  quiet->Open("\\Storage Card\\none.bin", false, true);
  EXPECT_TRUE(quiet->Failed());
  // The failed Open left no file, so Read fails.
  EXPECT_EQ(quiet->Read(nullptr, 4), -1);

  InstallErrorHandler(&ThrowingHandler);
  auto loud = MakeRef<CFileStream>(true);
  EXPECT_FALSE(loud->Create("\\Missing Folder\\a.bin", false));  // create never raises
  try {
    loud->Open("\\Storage Card\\none.bin", false, true);
    ADD_FAILURE() << "open did not raise";
  } catch (const Raised& r) {
    EXPECT_EQ(r.code, kErrorFile);
  }
  // Restores the default handler so later tests do not throw.
  InstallErrorHandler(nullptr);
}

TEST_F(FileStreamTest, BufferedWriteOfTheFreeSpaceFillsTheWindowWithoutWritingIt) {
  auto s = MakeRef<CBufferedFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\b.bin", true));
  const std::string data = Pattern(70000);
  s->Write(data.data(), 1000);
  // 1000 + 64536 bytes fill the window exactly, yet nothing is written until a further byte
  // arrives.
  s->Write(data.data() + 1000, 65536 - 1000);
  EXPECT_EQ(s->WindowOffset(), 65536);
  EXPECT_EQ(HostSize("b.bin"), 0u);
  s->Write(data.data() + 65536, 1);
  EXPECT_EQ(HostSize("b.bin"), 65536u);
  EXPECT_EQ(s->WindowNumber(), 1);
  EXPECT_EQ(s->WindowOffset(), 1);
  s->Write(data.data() + 65537, 70000 - 65537);
  s->Close();
  EXPECT_EQ(td_.Read("cards/Storage Card/b.bin"), data);
}

TEST_F(FileStreamTest, BufferedWritesAboveTheWindowAreSplit) {
  auto s = MakeRef<CBufferedFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\big.bin", true));
  const std::string data = Pattern(300000, 7);
  s->Write(data.data(), 5);
  // 5 + 200000 = 200005: the split write returns the final position.
  EXPECT_EQ(s->Write(data.data() + 5, 200000), 200005);
  s->Write(data.data() + 200005, 99995);
  EXPECT_EQ(s->LogicalSize(), 300000);
  s->Close();
  EXPECT_EQ(td_.Read("cards/Storage Card/big.bin"), data);
}

TEST_F(FileStreamTest, BufferedSetSizeReloadsTheWindowAndKeepsGrowthZero) {
  auto s = MakeRef<CBufferedFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\s.bin", true));
  const std::string data = Pattern(150000, 3);
  s->Write(data.data(), 150000);  // windows 0 and 1 written, window 2 dirty
  s->SetSize(70000);              // inside window 1: reload it at offset 4464
  EXPECT_EQ(s->WindowNumber(), 1);
  EXPECT_EQ(s->WindowOffset(), 70000 - 65536);
  EXPECT_FALSE(s->Dirty());
  s->Write("END", 3);
  s->SetSize(70100);  // growth inside the window reads as zeros
  s->Close();
  // 70000 bytes, then END, then 70100 - 70003 = 97 zeros.
  std::string expected = data.substr(0, 70000) + "END" + std::string(97, '\0');
  EXPECT_EQ(td_.Read("cards/Storage Card/s.bin"), expected);
}

TEST_F(FileStreamTest, OpeningForBufferedWritingOverwritesFromTheStart) {
  td_.Write("cards/Storage Card/o.bin", Pattern(70000, 1));
  auto s = MakeRef<CBufferedFileStream>();
  s->Open("\\Storage Card\\o.bin", true, false);
  ASSERT_FALSE(s->Failed());
  EXPECT_EQ(s->LogicalSize(), 70000);
  s->Write("ab", 2);
  s->Close();
  std::string expected = Pattern(70000, 1);
  // Only the first two bytes change; the other 69998 keep the file's content.
  expected.replace(0, 2, "ab");
  EXPECT_EQ(td_.Read("cards/Storage Card/o.bin"), expected);
}

TEST_F(FileStreamTest, AFullDiskFailsTheWindowWrite) {
  platform::FaultyFileSystem faulty(td_.device());
  platform::ScopedFileSystem scope(faulty);
  // The limit makes the first whole-window write fail with kDiskFull.
  faulty.SetWriteLimit(1000);
  auto s = MakeRef<CBufferedFileStream>();
  ASSERT_TRUE(s->Create("\\Storage Card\\full.bin", true));
  const std::string data = Pattern(65537);
  // 65537 bytes fill window 0 and force its write, which hits the limit.
  s->Write(data.data(), 65537);
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->LastStatus(), platform::FsStatus::kDiskFull);
  // The next write stays inside the window: it did not fail.
  s->Write("x", 1);
  EXPECT_FALSE(s->Failed());
}

TEST_F(FileStreamTest, AFileOpenForWritingCannotBeWrittenByAnotherStream) {
  auto a = MakeRef<CFileStream>();
  ASSERT_TRUE(a->Create("\\Storage Card\\w.bin", false));
  auto b = MakeRef<CFileStream>();
  // a holds the file open for writing, so b cannot create it.
  EXPECT_FALSE(b->Create("\\Storage Card\\w.bin", false));
  EXPECT_EQ(b->LastStatus(), platform::FsStatus::kSharingViolation);
  b->Open("\\Storage Card\\w.bin", false, true);
  EXPECT_FALSE(b->Failed());  // reading is shared
}

}  // namespace
}  // namespace fw
