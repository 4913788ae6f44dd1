// Helpers shared by the POI tests: a private folder, raw file access, and
// the values of results.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host_file.h"
#include "platform/status.h"

namespace poi::testing {

// The value of `result`; a failure of the test, naming the status, when
// there is none.
template <typename T>
T ValueOf(platform::Result<T> result) {
  EXPECT_TRUE(result.ok()) << result.status().ToString();
  if (!result.ok()) return T();
  return std::move(result).value();
}

// True iff a change reached the file and its body said so; a failure of the
// test names the status of one that did not.
inline bool Changed(const platform::Result<bool>& changed) {
  EXPECT_TRUE(changed.ok()) << changed.status().ToString();
  return changed.ok() && *changed;
}

// EXPECT_TRUE(Ok(status)): a failure names the status.
inline ::testing::AssertionResult Ok(const platform::Status& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << status.ToString();
}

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
