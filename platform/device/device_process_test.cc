/*
 * Tests running device programs as host processes. A program named in the [programs] table runs
 * the mapped binary, an executable host file runs itself, and any other file ends at once with 0.
 * The checks cover what the program sees, exit codes, the start and exit lines in the device log,
 * the lock on the program file, detached starts, and the rules for splitting command lines.
 */
#include "platform/device_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/test_device.h"
#include "platform/unicode.h"

namespace platform {
namespace {

class DeviceProcessTest : public ::testing::Test {
 protected:
  // A leading '@' in the table resolves against CEDEV_BIN, so "@device_probe" finds the probe
  // built with the tests.
  void SetUp() override { setenv("CEDEV_BIN", KLB_TEST_BIN_DIR, 1); }
  int32_t Run(const char16_t* program, const char16_t* line) {
    Result<std::unique_ptr<DeviceProcess>> process =
        StartDeviceProgram(td_.device(), program, line);
    EXPECT_TRUE(process.ok()) << process.status().ToString();
    // The out-of-range value lets the test go on to its EXPECTs after a failed start.
    return process.ok() ? (*process)->Wait() : -12345;
  }
  // The table lookup uses only the file name, so probe.exe in any folder runs the probe. The test
  // below shows the lookup also accepts PROBE.EXE.
  TestDevice td_{
      "[cards]\nStorage Card = cards/Storage Card\n[programs]\nprobe.exe = @device_probe\n"};
};

TEST_F(DeviceProcessTest, AProgramSeesItsPathTheDeviceFilesAndRegistry) {
  // The file only has to exist; the table supplies what runs.
  td_.Write("root/Windows/probe.exe", "");
  td_.Write("cards/Storage Card/data.txt", "card data");
  ASSERT_TRUE(
      td_.device().registry().CreateKey(RegistryRoot::kLocalMachine, u"Software\\Probe").ok());
  ASSERT_TRUE(td_.device()
                  .registry()
                  .SetValue(RegistryRoot::kLocalMachine, u"Software\\Probe", u"Value",
                            RegistryValue::String(u"from the host"))
                  .ok());
  // The host exit status keeps only the low byte, 458754 & 0xFF = 2. The full code arrives through
  // the exit pipe, and since its low byte matches the status, Wait returns all of it.
  EXPECT_EQ(Run(u"\\Windows\\PROBE.EXE", u"458754 \"\\Storage Card\\data.txt\""), 458754);
  EXPECT_EQ(td_.Read("root/probe.out"),
            "program=\\Windows\\PROBE.EXE\n"
            "line=458754 \"\\Storage Card\\data.txt\"\n"
            "arg=458754\narg=\\Storage Card\\data.txt\n"
            "file=card data\n"
            "registry=from the host\n");
  // Only one exit line, because the program logged its own exit and the starter does not log it
  // again.
  EXPECT_EQ(td_.Log(),
            "start\t\\Windows\\PROBE.EXE\t458754 \"\\Storage Card\\data.txt\"\n"
            "exit\t\\Windows\\PROBE.EXE\t458754\n");
}

TEST_F(DeviceProcessTest, NegativeCodesKeepAllTheirBitsInTheLog) {
  td_.Write("root/probe.exe", "");
  // -1 & 0xFF is 255, which matches the host status, so the reported -1 is kept in full.
  EXPECT_EQ(Run(u"\\probe.exe", u"-1"), -1);
  EXPECT_NE(td_.Log().find("exit\t\\probe.exe\t-1\n"), std::string::npos) << td_.Log();
}

TEST_F(DeviceProcessTest, ExecutableHostFilesRunAndOthersEndAtOnce) {
  // After chmod the script runs directly with the split words as $1 and $2. wceload.exe is neither
  // executable nor in the table, so it is logged as started and ended with 0 without running.
  td_.Write("root/script.exe",
            "#!/bin/sh\necho \"$CEDEV_PROGRAM|$1|$2\" > \"$CEDEV_DEVICE/root/out.txt\"\nexit 7\n");
  ASSERT_EQ(::chmod(td_.Host("root/script.exe").c_str(), 0755), 0);
  td_.Write("root/Windows/wceload.exe", "not a host program");
  EXPECT_EQ(Run(u"\\script.exe", u"a \"b c\""), 7);
  EXPECT_EQ(td_.Read("root/out.txt"), "\\script.exe|a|b c\n");
  EXPECT_EQ(Run(u"\\Windows\\wceload.exe", u"/noui \"x.cab\""), 0);
  EXPECT_EQ(td_.Log(),
            "start\t\\script.exe\ta \"b c\"\n"
            "exit\t\\script.exe\t7\n"
            "start\t\\Windows\\wceload.exe\t/noui \"x.cab\"\n"
            "exit\t\\Windows\\wceload.exe\t0\n");
}

TEST_F(DeviceProcessTest, AMissingProgramDoesNotStart) {
  const Result<std::unique_ptr<DeviceProcess>> process =
      StartDeviceProgram(td_.device(), u"\\none.exe", u"");
  // A missing file gives kNotFound and a missing folder gives kPathNotFound. Both fail before
  // logging, so the log stays empty.
  EXPECT_EQ(process.status().code(), StatusCode::kNotFound);
  EXPECT_NE(process.status().message().find("no such program"), std::string::npos);
  EXPECT_EQ(StartDeviceProgram(td_.device(), u"\\no folder\\x.exe", u"").status().code(),
            StatusCode::kPathNotFound);
  EXPECT_EQ(td_.Log(), "");
}

TEST_F(DeviceProcessTest, TheProgramFileIsLockedWhileItRuns) {
  td_.WriteWaitingProgram("root/wait.exe");
  Result<std::unique_ptr<DeviceProcess>> started =
      StartDeviceProgram(td_.device(), u"\\wait.exe", u"");
  ASSERT_TRUE(started.ok()) << started.status().ToString();
  std::unique_ptr<DeviceProcess>& process = *started;
  // While the program runs, opening its file for writing gives kBusy.
  EXPECT_EQ(
      td_.device().Open(u"\\WAIT.EXE", {true, Disposition::kOpenExisting, false}).status().code(),
      StatusCode::kBusy);
  int32_t code;
  // Poll does not block, and it reports false while the program is still waiting for root/go.
  EXPECT_FALSE(process->Poll(&code));
  td_.Write("root/go", "");
  EXPECT_EQ(process->Wait(), 0);
  EXPECT_TRUE(td_.device().Open(u"\\wait.exe", {true, Disposition::kOpenExisting, false}).ok());
}

TEST_F(DeviceProcessTest, ADetachedProgramIsWatchedLockedAndLogged) {
  // The program echoes to both output streams and ends with 3 without reporting it, so the watcher
  // must log the exit.
  td_.WriteWaitingProgram("root/wait.exe", "echo to-stdout; echo to-stderr >&2", 3);
  td_.Write("root/Windows/probe.exe", "");
  Result<int> pid = StartDetachedDeviceProgram(td_.device(), u"\\wait.exe", u"x");
  ASSERT_TRUE(pid.ok()) << pid.status().ToString();
  EXPECT_GT(*pid, 0);
  const std::string lock = td_.Host("root/wait.exe");
  EXPECT_TRUE(td_.device().IsProgramFileLocked(lock));
  td_.Write("root/go", "");
  // The watcher logs the exit after the program is gone and its lock with it.
  for (int i = 0; i < 3000 && td_.Log().find("exit\t\\wait.exe\t3\n") == std::string::npos; ++i)
    usleep(10000);
  // The watcher holds the lock until after it has logged, so the lock is gone once the line is
  // there.
  EXPECT_FALSE(td_.device().IsProgramFileLocked(lock));
  // A program that reports its own exit is logged once.
  ASSERT_TRUE(StartDetachedDeviceProgram(td_.device(), u"\\Windows\\probe.exe", u"-5").ok());
  // The probe reports -5 itself. The watcher sees the low byte match and writes nothing, so there
  // is exactly one exit line.
  const std::string expected =
      "start\t\\wait.exe\tx\nexit\t\\wait.exe\t3\n"
      "start\t\\Windows\\probe.exe\t-5\nexit\t\\Windows\\probe.exe\t-5\n";
  for (int i = 0; i < 3000 && td_.Log() != expected; ++i) usleep(10000);
  EXPECT_EQ(td_.Log(), expected);
}

TEST_F(DeviceProcessTest, ADetachedStartReportsWhatDidNotRun) {
  // The unmapped file is not executable and ends at once with pid 0. broken.exe names a missing
  // interpreter, so execve fails and the starter logs 127.
  td_.Write("root/unmapped.exe", "data");
  td_.Write("root/broken.exe", "#!/no/such/interpreter\n");
  ASSERT_EQ(::chmod(td_.Host("root/broken.exe").c_str(), 0755), 0);
  EXPECT_EQ(StartDetachedDeviceProgram(td_.device(), u"\\none.exe", u"").status().code(),
            StatusCode::kNotFound);
  const Result<int> unmapped = StartDetachedDeviceProgram(td_.device(), u"\\unmapped.exe", u"");
  ASSERT_TRUE(unmapped.ok()) << unmapped.status().ToString();
  EXPECT_EQ(*unmapped, 0);
  const Result<int> broken = StartDetachedDeviceProgram(td_.device(), u"\\broken.exe", u"");
  EXPECT_FALSE(broken.ok());
  EXPECT_NE(broken.status().message().find("cannot run"), std::string::npos)
      << broken.status().ToString();
  EXPECT_EQ(td_.Log(),
            "start\t\\unmapped.exe\t\nexit\t\\unmapped.exe\t0\n"
            "start\t\\broken.exe\t\nexit\t\\broken.exe\t127\n");
}

// Runs of backslashes are literal unless a quote follows. Then they are halved, and an odd run
// also gives a literal quote: x\"y becomes x"y, while "a\\" keeps one backslash and closes the
// quote. An unquoted path with a space splits in two.
TEST(SplitCommandLine, FollowsTheQuoteAndBackslashRules) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  /PATCH  ", {"/PATCH"}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"\"\"", {""}},
      {"x\\\"y", {"x\"y"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\\Storage Card\\x", {"\\Storage", "Card\\x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace platform
