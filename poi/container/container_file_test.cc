#include "poi/container/container_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "poi/container/test_support.h"

namespace poi {
namespace {

using testing::TempFolderTest;

class ContainerFileTest : public TempFolderTest {};

// A read window filled while a write to another part of its KiB is still
// pending must not keep the bytes from before that write.
TEST_F(ContainerFileTest, ReadsSeeWritesStillPendingInTheSameWindow) {
  CContainerFile file;
  ASSERT_TRUE(file.Create(Path("a.ppi")));
  ASSERT_TRUE(file.SetLength(4096));
  const std::vector<uint8_t> written(100, 0xAB);
  ASSERT_TRUE(file.Write(2000, written.data(), written.size()));
  uint8_t byte = 0;
  ASSERT_TRUE(file.Read(1100, &byte, 1));
  // 2000 .. 2047 lies in the window that the read at 1100 filled.
  std::vector<uint8_t> back(48);
  ASSERT_TRUE(file.Read(2000, back.data(), back.size()));
  EXPECT_EQ(back, std::vector<uint8_t>(48, 0xAB));
  // The same when the window is filled first and the write comes after it.
  ASSERT_TRUE(file.Read(3100, &byte, 1));
  ASSERT_TRUE(file.Write(3500, written.data(), written.size()));
  ASSERT_TRUE(file.Read(3500, back.data(), back.size()));
  EXPECT_EQ(back, std::vector<uint8_t>(48, 0xAB));
  EXPECT_TRUE(file.Close());
}

// Reads across several windows, exact reads and a prefetch take what the
// windows hold only where the windows agree with every write, pending or not.
TEST_F(ContainerFileTest, WindowedExactAndPrefetchedReadsSeeEveryWrite) {
  CContainerFile file;
  ASSERT_TRUE(file.Create(Path("a.ppi")));
  std::vector<uint8_t> bytes(8192);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(file.Write(0, bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Prefetch(0, 4096));  // still pending: written out first
  const std::vector<uint8_t> later(100, 0xCD);
  ASSERT_TRUE(file.Write(1000, later.data(), later.size()));
  std::copy(later.begin(), later.end(), bytes.begin() + 1000);
  struct Case {
    int64_t at;
    size_t count;
    bool exact;
  } cases[] = {{900, 300, false},  {0, 4096, false},  {1050, 20, true},
               {3000, 2000, true}, {5000, 100, true}, {6000, 2192, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> back(c.count);
    ASSERT_TRUE(c.exact ? file.ReadExact(c.at, back.data(), c.count)
                        : file.Read(c.at, back.data(), c.count));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + c.at))
        << c.count << " bytes at " << c.at << (c.exact ? ", exact" : "");
  }
  EXPECT_TRUE(file.Close());
}

}  // namespace
}  // namespace poi
