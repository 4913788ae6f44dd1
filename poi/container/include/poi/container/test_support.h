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
  void SetUp() override {
    dir_ = platform::MakeUniqueTempDirectory("poi-test-").value_or("");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { (void)platform::RemoveTree(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Bytes(const std::string& path) {
    platform::Result<std::string> data = platform::ReadWholeFile(path);
    EXPECT_TRUE(data.ok()) << data.status().ToString();
    return std::move(data).value_or("");
  }
  static void Put(const std::string& path, const std::string& data) {
    ASSERT_TRUE(platform::WriteFileAtomically(path, data).ok());
  }
  std::string dir_;
};

}  // namespace poi::testing
