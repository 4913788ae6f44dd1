/*
 * Drives cedev through Main with argument lists, as a shell would, and checks exit statuses,
 * printed text and the files and device state left in a fresh temporary folder. The expected
 * statuses follow Main's contract: 0 when done, 1 for a failure, 2 for a usage error, and for
 * "run" the program's own status, 127 or 125. Several tests read device.log back through the log
 * command to check the order of starts, exits and card changes.
 */
#include "cedev.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "platform/device.h"
#include "platform/host_file.h"

namespace cedev {
namespace {

class CedevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CEDEV_BIN points the "@name" program entries at the built binaries, so volctl runs as the
    // project's own program.
    setenv("CEDEV_BIN", KLB_BIN_DIR, 1);
    ASSERT_TRUE(platform::MakeUniqueTempDirectory("cedev-", &dir_));
  }
  void TearDown() override { platform::RemoveTree(dir_); }
  // Both streams are emptied first, so out_ and err_ hold only this command's output.
  int Cedev(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return Main(args, out_, err_);
  }
  // A read error is ignored: an unreadable file reads as empty.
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
  // With the card ejected, volctl exits -1, which run reports as 255 because it keeps only the low
  // 8 bits. The log shows the first run's ioctl on the card and the second run exiting -1.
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
    auto device = platform::Device::Open(dev);
    ASSERT_TRUE(device.ok()) << device.status().ToString();
    EXPECT_EQ((*device)->config()->width, width);
    EXPECT_EQ((*device)->config()->oem, oem);
  }
  auto bare = platform::Device::Open(dir_ + "/bare");
  ASSERT_TRUE(bare.ok()) << bare.status().ToString();
  EXPECT_TRUE((*bare)->config()->cards.empty());
  // "phone" is not one of the option's choices, so it is a usage error (2). Making km42 again
  // fails with 1 because its folder already holds device.ini.
  EXPECT_EQ(Cedev({"new", dir_ + "/x", "--profile", "phone"}), 2);
  EXPECT_EQ(Cedev({"new", dir_ + "/km42"}), 1);
  EXPECT_NE(err_.str().find("is a device already"), std::string::npos);
}

TEST_F(CedevTest, ReportsAFolderThatIsNotADevice) {
  for (const char* command : {"log", "reg"}) {
    EXPECT_EQ(Cedev({command, dir_}), 1);
    EXPECT_NE(err_.str().find("is not a device folder"), std::string::npos) << err_.str();
  }
  // A folder that is not a device makes run exit 125, while log, reg and card fail with 1.
  EXPECT_EQ(Cedev({"run", dir_, "\\x.exe"}), 125);
  EXPECT_EQ(Cedev({"card", dir_, "insert", "SD"}), 1);
  EXPECT_EQ(Cedev({"frobnicate"}), 2);
  EXPECT_EQ(Cedev({"--help"}), 0);
  EXPECT_NE(out_.str().find("cedev card DIR insert|eject NAME [HOSTDIR]"), std::string::npos);
}

TEST_F(CedevTest, MistakesGetAPlainMessage) {
  platform::WriteFileAtomically(dir_ + "/plain", "x");
  EXPECT_EQ(Cedev({"new", dir_ + "/plain"}), 1);
  EXPECT_EQ(err_.str(), "cedev: " + dir_ + "/plain is a file, not a folder\n");

  const std::string dev = dir_ + "/dev";
  ASSERT_EQ(Cedev({"new", dev}), 0) << err_.str();
  // A card inserted twice: refused, and logged once.
  ASSERT_EQ(Cedev({"card", dev, "eject", "Storage Card"}), 0);
  ASSERT_EQ(Cedev({"card", dev, "insert", "Storage Card"}), 0);
  // The second insert finds the card already in [cards] and is refused before anything is logged,
  // so the log below shows one insertion.
  EXPECT_EQ(Cedev({"card", dev, "insert", "Storage Card"}), 1);
  EXPECT_EQ(err_.str(),
            "cedev: the card Storage Card is in the device already (in cards/Storage Card); eject "
            "it first\n");
  EXPECT_EQ(Cedev({"card", dev, "push", "Storage Card"}), 2);
  // eject given a host folder is a usage error.
  EXPECT_EQ(Cedev({"card", dev, "eject", "Storage Card", dir_}), 2);

  // A program the table maps to a binary that is not built.
  std::string ini = Read("dev/device.ini");
  // 20 is the length of "volctl.exe = @volctl": 10 for the name, 3 for " = " and 7 for "@volctl".
  ini.replace(ini.find("volctl.exe = @volctl"), 20, "volctl.exe = @no-such-binary");
  ASSERT_TRUE(platform::WriteFileAtomically(dev + "/device.ini", ini));
  EXPECT_EQ(Cedev({"run", dev, "\\Windows\\volctl.exe"}), 127);
  EXPECT_EQ(err_.str(), std::string("cedev: \\Windows\\volctl.exe runs as ") + KLB_BIN_DIR +
                            "/no-such-binary, which is not there (not built yet?)\n");
  ASSERT_EQ(Cedev({"log", dev}), 0);
  // The program never started, so the log holds no start or exit line for it.
  EXPECT_EQ(out_.str(), "card\tStorage Card\tejected\ncard\tStorage Card\tinserted\n");
}

TEST_F(CedevTest, TheWordsAfterTheProgramArePassedOnAsTheyAre) {
  const std::string dev = dir_ + "/dev";
  ASSERT_EQ(Cedev({"new", "-q", dev, "--profile=bare"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "");
  ASSERT_TRUE(platform::WriteFileAtomically(dev + "/root/Windows/x.exe", "not a host program"));
  // The words that look like options reach the program's command line unchanged, and "two words"
  // stays one word by being quoted.
  ASSERT_EQ(Cedev({"run", dev, "\\Windows\\x.exe", "--help", "/PATCH", "two words"}), 0)
      << err_.str();
  ASSERT_EQ(Cedev({"log", dev}), 0);
  EXPECT_EQ(out_.str().substr(0, out_.str().find('\n')),
            "start\t\\Windows\\x.exe\t--help /PATCH \"two words\"");
}

TEST_F(CedevTest, CardsComeAndGoAndRegistryPrints) {
  const std::string dev = dir_ + "/dev";
  ASSERT_EQ(Cedev({"new", dev, "--profile", "bare"}), 0);
  ASSERT_TRUE(platform::MakeDirectory(dir_ + "/sd"));
  ASSERT_EQ(Cedev({"card", dev, "insert", "SD Card", dir_ + "/sd"}), 0) << err_.str();
  auto opened = platform::Device::Open(dev);
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<platform::Device>& device = *opened;
  uint32_t attributes = 0;
  EXPECT_EQ(device->GetAttributes(u"\\SD Card", &attributes), platform::FsStatus::kOk);
  EXPECT_EQ(attributes, 0x110u);
  EXPECT_EQ(Cedev({"card", dev, "insert", "..", dir_ + "/sd"}), 1);
  EXPECT_EQ(Cedev({"card", dev, "eject", "Nothing"}), 1);
  EXPECT_EQ(Cedev({"run", dev, "\\missing.exe"}), 127);
  // The key is created through this separately opened device, and the reg command, which opens the
  // folder again, prints it.
  ASSERT_TRUE(
      device->registry().CreateKey(platform::RegistryRoot::kLocalMachine, u"Software\\X").ok());
  ASSERT_EQ(Cedev({"reg", dev}), 0);
  EXPECT_EQ(out_.str(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n");
}

}  // namespace
}  // namespace cedev
