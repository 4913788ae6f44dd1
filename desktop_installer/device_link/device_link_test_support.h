// A device in the cradle for the device-link tests: a throw-away device, the
// link to it through the real library (or its test variant), and a local
// folder to copy from.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pelquin/device_link.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/test_device.h"

namespace pelquin {

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() {
    setenv("CEDEV_BIN", KLB_TEST_BIN_DIR, 1);
    setenv("RAPI_DEVICE", td_.folder().c_str(), 1);
    unsetenv("RAPI_FAULT");
    unsetenv("RAPI_FAULT_STATE");
    local_ = platform::MakeUniqueTempDirectory("link-local-").value_or("");
    EXPECT_FALSE(local_.empty());
  }
  ~LinkTest() override {
    link_.reset();
    unsetenv("RAPI_FAULT");
    (void)platform::RemoveTree(local_);
  }

  // A link through `library` (the real one unless given), connected.
  CDeviceLink& Connected(const char* library = KLB_RAPI_PATH) {
    link_ = fw::CRef<CDeviceLink>(new CDeviceLink({library}));
    EXPECT_EQ(link_->Connect(), ConnectResult::kConnected);
    return *link_;
  }
  // A local file with `data`; its narrow path.
  fw::CNarrowString Local(const std::string& name, const std::string& data) {
    EXPECT_TRUE(platform::WriteFileAtomically(local_ + "/" + name, data).ok());
    return LocalPath(name);
  }
  fw::CNarrowString LocalPath(const std::string& name) const {
    return fw::CNarrowString((local_ + "/" + name).c_str());
  }
  // Lines of device.log that start with `prefix`.
  int LogLines(const std::string& prefix) const {
    const std::string log = td_.Log();
    int n = 0;
    for (size_t at = 0; (at = log.find(prefix, at)) != std::string::npos; at += prefix.size()) {
      if (at == 0 || log[at - 1] == '\n') ++n;
    }
    return n;
  }

  platform::TestDevice td_{
      "[cards]\nStorage Card = cards/Storage Card\nSD2 = cards/SD2\n"
      "[programs]\nprobe.exe = @device_probe\n"};
  platform::ScopedFileSystem host_{platform::HostFileSystem()};
  std::string local_;
  fw::CRef<CDeviceLink> link_;
};

// A pattern of `size` bytes that differs block by block.
inline std::string Pattern(size_t size, char seed = 'a') {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i * 7 + i / 65536) % 23);
  return data;
}

}  // namespace pelquin
