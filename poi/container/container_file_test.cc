#include "poi/container/container_file.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace poi
