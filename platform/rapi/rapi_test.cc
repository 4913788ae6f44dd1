/*
 * Drives the device-link library against a TestDevice folder named by RAPI_DEVICE, and drives its
 * faulty test variant through RAPI_FAULT. The fixture loads the library lazily in Connect, reuses
 * it across reconnects, and unloads it in Unload or TearDown. Helpers wrap file creation, full
 * writes and directory listing. Each test checks call results and last-error codes, then the host
 * files and the device log kept by TestDevice.
 */
#include "platform/rapi.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rapi_library.h"
#include "platform/test_device.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Device description handed to TestDevice: a storage card mapped to a host folder and one program
// entry.
const char* const kIni =
    "[cards]\nStorage Card = cards/Storage Card\n[programs]\nprobe.exe = @device_probe\n";

class RapiTest : public ::testing::Test {
 protected:
  // td_ already exists here, so its folder can be exported. Clearing both fault variables keeps an
  // earlier test's fault list and carried counters from leaking in.
  void SetUp() override {
    setenv("CEDEV_BIN", KLB_TEST_BIN_DIR, 1);
    setenv("RAPI_DEVICE", td_.folder().c_str(), 1);
    unsetenv("RAPI_FAULT");
    unsetenv("RAPI_FAULT_STATE");
  }
  void TearDown() override {
    // Unloading before clearing RAPI_FAULT lets the library shut down under the spec it started
    // with.
    Unload();
    unsetenv("RAPI_FAULT");
  }

  // Loads `path` and connects; the outcome of the attempt is returned.
  int32_t Connect(const char* path = KLB_RAPI_PATH, int timeout_ms = 5000) {
    // Loads only once, so a later Connect after CeRapiUninit reconnects through the same loaded
    // library.
    if (!lib_) {
      Result<std::unique_ptr<RapiLibrary>> loaded = RapiLibrary::Load(path);
      EXPECT_TRUE(loaded.ok()) << loaded.status().ToString();
      if (!loaded.ok()) return -1;
      lib_ = std::move(*loaded);
    }
    // The first field carries the struct size. The event and result fields are filled in by
    // CeRapiInitEx.
    RapiInit init = {sizeof(RapiInit), 0, 0};
    const int32_t started = f().CeRapiInitEx(&init);
    // An immediate refusal is returned as is, without waiting.
    if (started != kCeOk) return started;
    // 1 marks "no signal within timeout_ms", which tests tell apart from a finished attempt.
    if (!RapiLibrary::WaitForEvent(init.heRapiInit, timeout_ms)) return 1;
    return init.hrRapiInit;
  }
  void Unload() {
    // CeRapiUninit runs only while a library is loaded. The reset then destroys it, which closes
    // the shared object.
    if (lib_) f().CeRapiUninit();
    lib_.reset();
  }
  // Valid only while lib_ holds a library.
  const RapiFunctions& f() { return lib_->functions(); }

  CeHandle Create(const char16_t* path, uint32_t disposition = kCeCreateAlways) {
    return f().CeCreateFile(path, kCeGenericRead | kCeGenericWrite, 0, nullptr, disposition,
                            kCeFileAttributeNormal, 0);
  }
  // A partial write counts as failure, just like a failed call.
  bool Write(CeHandle file, std::string_view data) {
    uint32_t written = 0;
    return f().CeWriteFile(file, data.data(), static_cast<uint32_t>(data.size()), &written,
                           nullptr) != 0 &&
           written == data.size();
  }
  // An entry whose attributes have bit 0x10 gets a trailing "/". When the first lookup fails, the
  // list comes back empty and the last error is left for the caller to check.
  std::vector<std::string> Find(const char16_t* pattern) {
    std::vector<std::string> names;
    CeFindData data;
    const CeHandle find = f().CeFindFirstFile(pattern, &data);
    if (find == kCeInvalidHandle) return names;
    do {
      names.push_back(Utf16ToUtf8(data.cFileName) + (data.dwFileAttributes & 0x10 ? "/" : ""));
    } while (f().CeFindNextFile(find, &data));
    // A listing must end with kCeErrorNoMoreFiles, not with some other error.
    EXPECT_EQ(f().CeGetLastError(), kCeErrorNoMoreFiles);
    EXPECT_TRUE(f().CeFindClose(find));
    return names;
  }

  TestDevice td_{kIni};
  std::unique_ptr<RapiLibrary> lib_;
};

TEST(RapiLibraryLoad, AMissingFileOrFunctionIsNoLibrary) {
  const Result<std::unique_ptr<RapiLibrary>> missing = RapiLibrary::Load("/nonexistent/librapi.so");
  EXPECT_EQ(missing.status().code(), StatusCode::kUnavailable);
  EXPECT_FALSE(missing.status().message().empty());
  // A shared object that is not a device link lacks the first function.
  const Result<std::unique_ptr<RapiLibrary>> other = RapiLibrary::Load(KLB_EXTERNAPI_PATH);
  EXPECT_EQ(other.status().code(), StatusCode::kUnsupported);
  EXPECT_NE(other.status().message().find("has no function CeRapiInitEx"), std::string::npos)
      << other.status().ToString();
}

TEST_F(RapiTest, ConnectsOnlyToADevice) {
  const struct {
    const char* device;  // null: unset
    bool connects;
  } cases[] = {{nullptr, false}, {"", false}, {"/nonexistent", false}, {"/tmp", false}, {"", true}};
  for (const auto& c : cases) {
    if (c.connects) {
      setenv("RAPI_DEVICE", td_.folder().c_str(), 1);
    } else if (c.device) {
      setenv("RAPI_DEVICE", c.device, 1);
    } else {
      unsetenv("RAPI_DEVICE");
    }
    const int32_t result = Connect();
    EXPECT_EQ(result == kCeOk, c.connects) << (c.device ? c.device : "(unset)") << " " << result;
    if (!c.connects) {
      // A failure must come from the attempt's result, not from the wait running out.
      EXPECT_NE(result, 1) << "the attempt must end, not hang";
    }
    // Uninit is expected to succeed even after a failed connect.
    EXPECT_EQ(f().CeRapiUninit(), kCeOk);
  }
  // Only the single successful case reaches the device log.
  EXPECT_EQ(td_.Log(), "rapi\tconnect\nrapi\tdisconnect\n");
  // Every case ended with CeRapiUninit, so no connection is left here.
  EXPECT_EQ(f().CeGetFileAttributes(u"\\"), kCeInvalidAttributes)
      << "no calls without a connection";
  EXPECT_NE(f().CeRapiGetError(), kCeOk);
}

TEST_F(RapiTest, FilesAndFoldersGoToTheDevice) {
  ASSERT_EQ(Connect(), kCeOk);
  td_.Write("root/Windows/a.txt", "a");
  EXPECT_EQ(f().CeGetFileAttributes(u"\\Storage Card"), 0x110u);
  // "Windows" without a leading backslash resolves like "\Windows".
  EXPECT_EQ(f().CeGetFileAttributes(u"Windows"), 0x10u) << "paths without a backslash are rooted";
  EXPECT_EQ(f().CeGetFileAttributes(u"\\nothing"), kCeInvalidAttributes);
  EXPECT_EQ(f().CeGetLastError(), kCeErrorFileNotFound);

  EXPECT_TRUE(f().CeCreateDirectory(u"\\Storage Card\\Nuvexa", nullptr));
  EXPECT_FALSE(f().CeCreateDirectory(u"\\Storage Card\\Nuvexa", nullptr));
  EXPECT_EQ(f().CeGetLastError(), kCeErrorAlreadyExists);
  const CeHandle file = Create(u"\\Storage Card\\Nuvexa\\x.bin");
  ASSERT_NE(file, kCeInvalidHandle);
  EXPECT_TRUE(Write(file, "hello "));
  EXPECT_TRUE(Write(file, "world"));
  int32_t high = 0;
  // Moving back to offset 6 makes "W" overwrite the "w" of "hello world".
  EXPECT_EQ(f().CeSetFilePointer(file, 6, &high, kCeFileBegin), 6u);
  EXPECT_TRUE(Write(file, "W"));
  EXPECT_TRUE(f().CeCloseHandle(file));
  // Closing twice fails with an invalid-handle error.
  EXPECT_FALSE(f().CeCloseHandle(file));
  EXPECT_EQ(f().CeGetLastError(), kCeErrorInvalidHandle);
  EXPECT_EQ(td_.Read("cards/Storage Card/Nuvexa/x.bin"), "hello World");
  EXPECT_EQ(Create(u"\\Storage Card\\Nuvexa\\x.bin", kCeCreateNew), kCeInvalidHandle);
  EXPECT_EQ(f().CeGetLastError(), kCeErrorAlreadyExists);

  // The listing order is part of the expectation.
  EXPECT_EQ(Find(u"\\*"), (std::vector<std::string>{"Storage Card/", "Windows/"}));
  // Folder and pattern match regardless of case.
  EXPECT_EQ(Find(u"\\Storage Card\\NUVEXA\\*.BIN"), std::vector<std::string>{"x.bin"});
  EXPECT_EQ(Find(u"\\Storage Card\\Nuvexa\\*.poi"), std::vector<std::string>{});
  EXPECT_EQ(f().CeGetLastError(), kCeErrorFileNotFound);

  // A move does not replace an existing target. It works once the target is deleted.
  EXPECT_FALSE(f().CeMoveFile(u"\\Windows\\a.txt", u"\\Storage Card\\Nuvexa\\x.bin"));
  EXPECT_EQ(f().CeGetLastError(), kCeErrorAlreadyExists);
  EXPECT_TRUE(f().CeDeleteFile(u"\\Storage Card\\Nuvexa\\x.bin"));
  EXPECT_TRUE(f().CeMoveFile(u"\\Windows\\a.txt", u"\\Storage Card\\Nuvexa\\x.bin"));
  EXPECT_EQ(td_.Read("cards/Storage Card/Nuvexa/x.bin"), "a");
  EXPECT_FALSE(f().CeDeleteFile(u"\\Windows\\a.txt"));
  EXPECT_EQ(f().CeGetLastError(), kCeErrorFileNotFound);
  // A path climbing above the root is refused.
  EXPECT_EQ(Create(u"\\..\\escape"), kCeInvalidHandle);
}

TEST_F(RapiTest, SpecialFoldersAndShortcuts) {
  ASSERT_EQ(Connect(), kCeOk);
  char16_t buffer[260];
  // "\Program Files" has 14 characters. The count excludes the terminating zero.
  EXPECT_EQ(f().CeGetSpecialFolderPath(38, 260, buffer), 14u);
  EXPECT_EQ(std::u16string(buffer), u"\\Program Files");
  EXPECT_EQ(f().CeGetSpecialFolderPath(38, 14, buffer), 0u) << "no room for the zero";
  EXPECT_EQ(f().CeGetLastError(), kCeErrorInsufficientBuffer);
  EXPECT_GT(f().CeGetSpecialFolderPath(2, 260, buffer), 0u);
  EXPECT_EQ(std::u16string(buffer), u"\\Windows\\Start Menu\\Programs");

  // Writing a placeholder creates the Programs folder on the host.
  td_.Write("root/Windows/Start Menu/Programs/.keep", "");
  const char16_t* lnk = u"\\Windows\\Start Menu\\Programs\\Nav.lnk";
  const char16_t* target = u"\"\\Program Files\\Nav\\Nuvexa.exe\"";
  EXPECT_TRUE(f().CeSHCreateShortcut(lnk, target));
  EXPECT_FALSE(f().CeSHCreateShortcut(lnk, target)) << "creating over a shortcut fails";
  EXPECT_EQ(td_.Read("root/Windows/Start Menu/Programs/Nav.lnk"),
            "31#\"\\Program Files\\Nav\\Nuvexa.exe\"");
  EXPECT_TRUE(f().CeSHGetShortcutTarget(lnk, buffer, 260));
  EXPECT_EQ(std::u16string(buffer), target);
  // The target is 31 characters long, so a 31-character buffer leaves no room for the zero.
  EXPECT_FALSE(f().CeSHGetShortcutTarget(lnk, buffer, 31));
  EXPECT_FALSE(f().CeSHGetShortcutTarget(u"\\none.lnk", buffer, 260));
}

TEST_F(RapiTest, AStartedProgramRunsOnTheDeviceAndLocksItsFile) {
  ASSERT_EQ(Connect(), kCeOk);
  td_.WriteWaitingProgram("root/wait.exe");
  td_.Write("root/readonly.exe", "");
  // Read-only on the host, to get access denied as opposed to a sharing violation.
  ASSERT_EQ(::chmod(td_.Host("root/readonly.exe").c_str(), 0444), 0);
  CeProcessInformation info;
  ASSERT_TRUE(f().CeCreateProcess(u"wait.exe", u"/PATCH", nullptr, nullptr, 0, 0, nullptr, nullptr,
                                  nullptr, &info));
  EXPECT_GT(info.dwProcessId, 0u);
  // Closing both handles does not end the program. The next check still finds its file locked.
  EXPECT_TRUE(f().CeCloseHandle(info.hProcess));
  EXPECT_TRUE(f().CeCloseHandle(info.hThread));
  // A running program's file is in use; a read-only file is refused, not in use.
  EXPECT_EQ(f().CeCreateFile(u"\\wait.exe", kCeGenericWrite, 0, nullptr, kCeOpenExisting, 128, 0),
            kCeInvalidHandle);
  EXPECT_EQ(f().CeGetLastError(), kCeErrorSharingViolation);
  EXPECT_EQ(
      f().CeCreateFile(u"\\readonly.exe", kCeGenericWrite, 0, nullptr, kCeOpenExisting, 128, 0),
      kCeInvalidHandle);
  EXPECT_EQ(f().CeGetLastError(), kCeErrorAccessDenied);
  // The file root/go is written, and the loop then waits up to 3000 × 10 ms, about 30 s, for the
  // lock to lift.
  td_.Write("root/go", "");
  CeHandle file = kCeInvalidHandle;
  for (int i = 0; i < 3000 && file == kCeInvalidHandle; ++i) {
    file = f().CeCreateFile(u"\\wait.exe", kCeGenericWrite, 0, nullptr, kCeOpenExisting, 128, 0);
    if (file == kCeInvalidHandle) usleep(10000);
  }
  EXPECT_NE(file, kCeInvalidHandle) << "the lock goes when the program ends";
  f().CeCloseHandle(file);

  EXPECT_FALSE(f().CeCreateProcess(u"\\none.exe", u"", nullptr, nullptr, 0, 0, nullptr, nullptr,
                                   nullptr, &info));
  EXPECT_EQ(f().CeGetLastError(), kCeErrorFileNotFound);
  // Unloading first so the log is complete. The relative "wait.exe" is logged as "\wait.exe" with
  // its argument.
  Unload();
  EXPECT_NE(td_.Log().find("start\t\\wait.exe\t/PATCH\n"), std::string::npos) << td_.Log();
}

// The test variant.

TEST_F(RapiTest, TheFaultyLinkRefusesOrNeverSignalsOrWaits) {
  // With refuse the call fails at once, so no event is waited on.
  setenv("RAPI_FAULT", "refuse", 1);
  EXPECT_EQ(Connect(KLB_RAPI_FAULTY_PATH), kCeFail);
  Unload();
  setenv("RAPI_FAULT", "nosignal", 1);
  // nosignal never signals, so the 200 ms wait runs out.
  EXPECT_EQ(Connect(KLB_RAPI_FAULTY_PATH, 200), 1);
  Unload();
  setenv("RAPI_FAULT", "init-delay=300", 1);
  // 50 ms is too short for a 300 ms delay. After uninit the same loaded library is asked again
  // with a longer wait.
  EXPECT_EQ(Connect(KLB_RAPI_FAULTY_PATH, 50), 1) << "not yet";
  f().CeRapiUninit();
  EXPECT_EQ(Connect(KLB_RAPI_FAULTY_PATH, 5000), kCeOk);
  Unload();
  // A spec the parser rejects makes the connect fail as refuse does.
  setenv("RAPI_FAULT", "bogus", 1);
  EXPECT_EQ(Connect(KLB_RAPI_FAULTY_PATH), kCeFail);
  Unload();
  // Only the delayed connection reached the device.
  EXPECT_EQ(td_.Log(), "rapi\tconnect\nrapi\tdisconnect\n");
}

TEST_F(RapiTest, AResetKillsTheHandlesAndFiresOnceAcrossReloads) {
  // The second write of the process resets the connection.
  setenv("RAPI_FAULT", "reset-write=2", 1);
  ASSERT_EQ(Connect(KLB_RAPI_FAULTY_PATH), kCeOk);
  CeHandle file = Create(u"\\a.bin");
  EXPECT_TRUE(Write(file, "1"));
  EXPECT_FALSE(Write(file, "2"));
  // Only the low 16 bits are compared.
  EXPECT_EQ(f().CeRapiGetError() & 0xFFFF, static_cast<int32_t>(kCeErrorConnectionReset));
  EXPECT_EQ(f().CeGetFileAttributes(u"\\a.bin"), kCeInvalidAttributes) << "the connection is gone";
  Unload();  // the counts outlive the library
  ASSERT_EQ(Connect(KLB_RAPI_FAULTY_PATH), kCeOk);
  // The handle from before the reset stays dead after reloading.
  EXPECT_FALSE(Write(file, "2")) << "a handle of the old connection is dead";
  EXPECT_EQ(f().CeGetLastError(), kCeErrorInvalidHandle);
  file = Create(u"\\a.bin", kCeOpenExisting);
  int32_t high = 0;
  // The file end is at 1, as only the first write landed.
  EXPECT_EQ(f().CeSetFilePointer(file, 0, &high, kCeFileEnd), 1u);
  EXPECT_TRUE(Write(file, "2"));
  // The write count carried over the reload, so write number 2 does not reset again.
  EXPECT_TRUE(Write(file, "3"));
  f().CeCloseHandle(file);
  Unload();
  EXPECT_EQ(td_.Read("root/a.bin"), "123");
  EXPECT_EQ(td_.Log(),
            "rapi\tconnect\nrapi\tfault\treset-write\t2\nrapi\tdisconnect\n"
            "rapi\tconnect\nrapi\tdisconnect\n");
}

TEST_F(RapiTest, ACutIsForGoodAndAFullDeviceTakesWhatFits) {
  // Connect, Create and the write are calls 1 to 3, and the device accepts 5 bytes in all.
  setenv("RAPI_FAULT", "cut-after=3,full-after=5", 1);
  ASSERT_EQ(Connect(KLB_RAPI_FAULTY_PATH), kCeOk);  // call 1
  const CeHandle file = Create(u"\\a.bin");         // call 2
  uint32_t written = 0;
  EXPECT_FALSE(f().CeWriteFile(file, "1234567", 7, &written, nullptr));  // call 3
  // Of 7 bytes, 5 fit before the device is full.
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(f().CeGetLastError(), kCeErrorDiskFull);
  EXPECT_EQ(f().CeCloseHandle(file), 0);  // the cut
  EXPECT_EQ(f().CeRapiGetError() & 0xFFFF, 10060);
  Unload();
  // The call count survives the unload, so the cut still holds after reloading.
  EXPECT_NE(Connect(KLB_RAPI_FAULTY_PATH), kCeOk);
  Unload();
  EXPECT_EQ(td_.Read("root/a.bin"), "12345");
  // Each fault is logged once, and the failed reconnect logs nothing.
  EXPECT_EQ(td_.Log(),
            "rapi\tconnect\nrapi\tfault\tfull-after\t5\nrapi\tfault\tcut-after\t3\n"
            "rapi\tdisconnect\n");
}

}  // namespace
}  // namespace platform
