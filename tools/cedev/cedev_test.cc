#include "cedev.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/device.h"
#include "platform/host_file.h"

namespace cedev {
namespace {

class CedevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CEDEV_BIN", KLB_BIN_DIR, 1);
    ASSERT_TRUE(platform::MakeUniqueTempDirectory("cedev-", &dir_));
  }
  void TearDown() override { platform::RemoveTree(dir_); }
  int Cedev(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return Main(args, out_, err_);
  }
  std::string Read(const std::string& relative) {
    std::string text;
    platform::ReadWholeFile(dir_ + "/" + relative, &text);
    return text;
  }
  std::string dir_;
  std::ostringstream out_, err_;
};

TEST_F(CedevTest, MakesADeviceThatRunsVolctlAndKeepsItsLog) {
  const std::string dev = dir_ + "/dev";
  ASSERT_EQ(Cedev({"new", dev}), 0) << err_.str();
  EXPECT_TRUE(platform::IsDirectory(dev + "/cards/Storage Card"));
  EXPECT_TRUE(platform::PathExists(dev + "/root/Windows/EXTERNAPI.DLL"));
  EXPECT_EQ(Cedev({"run", dev, "\\Windows\\volctl.exe"}), 0) << err_.str();
  ASSERT_EQ(Cedev({"card", dev, "eject", "Storage Card"}), 0) << err_.str();
  EXPECT_EQ(Cedev({"run", dev, "\\Windows\\volctl.exe"}), 255);
  ASSERT_EQ(Cedev({"log", dev}), 0);
  EXPECT_EQ(out_.str(),
            "start\t\\Windows\\volctl.exe\t\n"
            "ioctl\t\\Storage Card\\Vol:\t0x00070220\t1\n"
            "exit\t\\Windows\\volctl.exe\t0\n"
            "card\tStorage Card\tejected\n"
            "start\t\\Windows\\volctl.exe\t\n"
            "exit\t\\Windows\\volctl.exe\t-1\n");
}

TEST_F(CedevTest, ProfilesGiveTheirScreensAndModels) {
  for (const auto& [profile, width, oem] :
       {std::tuple{"unit-k3", 480, u"Orvanta Unit K3"}, std::tuple{"km42", 320, u"KM42"},
        std::tuple{"bare", 480, u""}}) {
    const std::string dev = dir_ + "/" + profile;
    ASSERT_EQ(Cedev({"new", dev, "--profile", profile}), 0) << err_.str();
    std::string error;
    auto device = platform::Device::Open(dev, &error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->config()->width, width);
    EXPECT_EQ(device->config()->oem, oem);
  }
  std::string error;
  EXPECT_TRUE(platform::Device::Open(dir_ + "/bare", &error)->config()->cards.empty());
  EXPECT_EQ(Cedev({"new", dir_ + "/x", "--profile", "phone"}), 2);
  EXPECT_EQ(Cedev({"new", dir_ + "/km42"}), 1);
  EXPECT_NE(err_.str().find("is a device already"), std::string::npos);
}

TEST_F(CedevTest, ReportsAFolderThatIsNotADevice) {
  for (const char* command : {"log", "reg"}) {
    EXPECT_EQ(Cedev({command, dir_}), 1);
    EXPECT_NE(err_.str().find("is not a device folder"), std::string::npos) << err_.str();
  }
  EXPECT_EQ(Cedev({"run", dir_, "\\x.exe"}), 125);
  EXPECT_EQ(Cedev({"card", dir_, "insert", "SD"}), 1);
  EXPECT_EQ(Cedev({"frobnicate"}), 2);
  EXPECT_EQ(Cedev({"--help"}), 0);
  EXPECT_NE(out_.str().find("card DIR insert NAME [HOSTDIR]"), std::string::npos);
}

TEST_F(CedevTest, CardsComeAndGoAndRegistryPrints) {
  const std::string dev = dir_ + "/dev";
  ASSERT_EQ(Cedev({"new", dev, "--profile", "bare"}), 0);
  ASSERT_TRUE(platform::MakeDirectory(dir_ + "/sd"));
  ASSERT_EQ(Cedev({"card", dev, "insert", "SD Card", dir_ + "/sd"}), 0) << err_.str();
  std::string error;
  auto device = platform::Device::Open(dev, &error);
  uint32_t attributes = 0;
  EXPECT_EQ(device->GetAttributes(u"\\SD Card", &attributes), platform::FsStatus::kOk);
  EXPECT_EQ(attributes, 0x110u);
  EXPECT_EQ(Cedev({"card", dev, "insert", "..", dir_ + "/sd"}), 1);
  EXPECT_EQ(Cedev({"card", dev, "eject", "Nothing"}), 1);
  EXPECT_EQ(Cedev({"run", dev, "\\missing.exe"}), 127);
  ASSERT_TRUE(device->registry().CreateKey(platform::RegistryRoot::kLocalMachine, u"Software\\X"));
  ASSERT_EQ(Cedev({"reg", dev}), 0);
  EXPECT_EQ(out_.str(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n");
}

}  // namespace
}  // namespace cedev
