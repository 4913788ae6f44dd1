// Helpers shared by the POI tests: a private folder and raw file access.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host_file.h"

namespace poi::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::MakeUniqueTempDirectory("poi-test-", &dir_)); }
  void TearDown() override { platform::RemoveTree(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Bytes(const std::string& path) {
    std::string data;
    EXPECT_TRUE(platform::ReadWholeFile(path, &data));
    return data;
  }
  static void Put(const std::string& path, const std::string& data) {
    ASSERT_TRUE(platform::WriteFileAtomically(path, data));
  }
  std::string dir_;
};

}  // namespace poi::testing
