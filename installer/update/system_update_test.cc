/*
 * Unit tests for CSystemUpdate on a test device whose host folders hold the device root and the
 * storage card. Each test writes an update or demonstration package with the package writer, runs
 * Prepare and Apply, and checks installed files, registry versions, pending replacements and the
 * log of started programs. The fixture installs the test device as the current device and puts the
 * previous one back when it goes. A faulty or quoting file system scoped over the device injects
 * failures and odd names.
 */
#include "update/system_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "device/device_info.h"
#include "formats/update_package_writer.h"
#include "platform/faulty_file_system.h"
#include "platform/host_file.h"
#include "platform/test_device.h"

namespace fw {
namespace {

using formats::UpdateComponent;
using platform::RegistryRoot;

// A KM42 without a device library: model 1.
constexpr const char* kIni =
    "[system]\noem = KM42\nversion = 4.2\n[cards]\nStorage Card = cards/Storage Card\n";

UpdateComponent Component(const char* name, const char* models, int64_t version) {
  UpdateComponent c;
  c.name = name;
  c.models = models;
  c.version = version;
  return c;
}

// Sums every Advance with no limit to the total, so a test sees how many steps Apply really took.
class CountingProgress final : public CProgressScreen {
 public:
  void Advance(int32_t steps) override { advanced += steps; }
  void Close() override {}
  int32_t advanced = 0;
};

class SystemUpdateTest : public ::testing::Test {
 protected:
  SystemUpdateTest() {
    // The device and card folders the update works in; wceload.exe is written so the cab installer
    // can be started.
    for (const char* folder :
         {"root/Windows", "root/DiskOnChip", "root/Orv Data", "cards/Storage Card/Kelbrin"}) {
      platform::MakeDirectories(td_.Host(folder));
    }
    td_.Write("root/Windows/wceload.exe", "the cab installer");
    // The previous device is kept and put back by the destructor.
    previous_ = platform::InstallDevice(&td_.device());
    ReleaseDeviceInformation();
  }
  ~SystemUpdateTest() override {
    platform::InstallDevice(previous_);
    ReleaseDeviceInformation();
  }

  // Writes update_rom.zdb in the card's Kelbrin folder, with "the replacement program" as the
  // content of the loose replacement program file.
  void WriteUpdate(const std::vector<UpdateComponent>& components) {
    std::string why;
    ASSERT_TRUE(formats::WriteUpdatePackage(td_.Host("cards/Storage Card/Kelbrin/update_rom.zdb"),
                                            components, "the replacement program", &why))
        << why;
  }
  // Besides version.txt holding `version_text`, the package has two data entries, one under maps,
  // so it counts three entries.
  void WriteDemo(const std::string& version_text) {
    std::string why;
    ASSERT_TRUE(formats::WriteDemoPackage(td_.Host("cards/Storage Card/Kelbrin/demo_flash.zdb"),
                                          version_text,
                                          {{"a.dat", "demo a"}, {"maps\\b.dat", "demo b"}}, &why))
        << why;
  }
  platform::Registry& Registry() { return td_.device().registry(); }
  // The key that ComponentKey makes for a component, as this test device's registry holds it.
  std::u16string Key(const char16_t* component) {
    return std::u16string(u"System\\Orvanta\\") + component;
  }
  // The stored version of a component, or none.
  std::optional<uint32_t> Version(const char16_t* component) {
    uint32_t v = 0;
    const auto value =
        Registry().GetValue(RegistryRoot::kLocalMachine, Key(component), u"VersionOrvN");
    if (!value.ok() || !value->AsDword(&v)) return std::nullopt;
    return v;
  }
  // With no version only the key is made: the case that NeedsUpdate installs whatever the model
  // list.
  void StoreVersion(const char16_t* component, std::optional<uint32_t> version) {
    ASSERT_TRUE(Registry().CreateKey(RegistryRoot::kLocalMachine, Key(component)).ok());
    if (version) {
      ASSERT_TRUE(Registry()
                      .SetValue(RegistryRoot::kLocalMachine, Key(component), u"VersionOrvN",
                                platform::RegistryValue::Dword(*version))
                      .ok());
    }
  }
  void MakeCabInstallerFail(bool fail) {
    // A failing installer is a script exiting with 1, made executable; otherwise the plain file is
    // restored.
    td_.Write("root/Windows/wceload.exe", fail ? "#!/bin/sh\nexit 1\n" : "the cab installer");
    ::chmod(td_.Host("root/Windows/wceload.exe").c_str(), fail ? 0755 : 0644);
  }
  // Runs a whole update as the install engine does; returns the steps
  // advanced.
  int32_t RunUpdate(CSystemUpdate& update) {
    update.Prepare();
    CountingProgress progress;
    update.Apply(&progress);
    return progress.advanced;
  }
  std::vector<std::u16string> EntryNames(const CSystemUpdate& update) {
    std::vector<std::u16string> names;
    for (const CUpdateEntry& e : update.Entries()) names.emplace_back(e.name.View());
    return names;
  }

  // Declared before fs_, so the device exists when fs_ puts its file system in place for the test.
  platform::TestDevice td_{kIni};
  platform::ScopedFileSystem fs_{td_.device()};
  platform::Device* previous_ = nullptr;
};

TEST_F(SystemUpdateTest, InstallsTheComponentsThatNeedItAndNoOthers) {
  // Listed for model 1 and without a key, so it is installed with its new, replaced and cab files.
  UpdateComponent a = Component("Alpha", "1|2", 3);
  a.new_files = {{"n.dll", "new alpha"}};
  a.replaced_files = {{"o.dll", "over alpha"}};
  a.cab = "alpha cab";
  const UpdateComponent b = Component("Beta", "6", 1);   // not this model
  const UpdateComponent c = Component("Gamma", "1", 2);  // installed already
  const UpdateComponent d = Component("Delta", "6", 5);  // key without a version
  WriteUpdate({a, b, c, d});
  StoreVersion(u"GAMMA", 2);
  StoreVersion(u"DELTA", std::nullopt);
  {
    CSystemUpdate update;
    update.Prepare();
    EXPECT_EQ(update.DeviceModel(), 1);
    // Beta's list lacks model 1, and Gamma's stored 2 is not older than 2; Delta's key has no
    // number, so it goes in despite model 6.
    EXPECT_EQ(EntryNames(update), (std::vector<std::u16string>{u"ALPHA", u"DELTA"}));
    // Two entries times five steps.
    EXPECT_EQ(update.TotalSteps(), 10);
    CountingProgress progress;
    update.Apply(&progress);
    // Ten from the first loop plus one per entry after the replacement program gives 12, beyond
    // the total.
    EXPECT_EQ(progress.advanced, 12);
  }
  EXPECT_EQ(td_.Read("root/Windows/n.dll"), "new alpha");
  EXPECT_EQ(td_.Read("root/Windows/new_o.dll"), "over alpha");
  // The loose file of the package, copied to Windows and run after the components.
  EXPECT_EQ(td_.Read("root/Windows/Pravex.exe"), "the replacement program");
  std::u16string target;
  const auto pending =
      Registry().GetValue(RegistryRoot::kLocalMachine, u"SYSTEM\\Pravex", u"\\Windows\\new_o.dll");
  ASSERT_TRUE(pending.ok()) << pending.status().ToString();
  ASSERT_TRUE(pending->AsString(&target));
  EXPECT_EQ(target, u"\\Windows\\o.dll");
  EXPECT_EQ(Version(u"ALPHA"), 3u);
  EXPECT_EQ(Version(u"DELTA"), 5u);
  EXPECT_EQ(Version(u"BETA"), std::nullopt);
  // Gamma keeps the version it had, since nothing rewrote it.
  EXPECT_EQ(Version(u"GAMMA"), 2u);
  // Only Alpha has a cab, so wceload runs once, before the replacement program.
  EXPECT_EQ(td_.Log(),
            "start\t\\Windows\\wceload.exe\t/noaskdest /noui "
            "\"\\DiskOnChip\\update_rom_zdb\\ALPHA\\ALPHA.cab\"\n"
            "exit\t\\Windows\\wceload.exe\t0\n"
            "start\t\\Windows\\Pravex.exe\t\n"
            "exit\t\\Windows\\Pravex.exe\t0\n");
  // Gone once the update was destroyed at the end of the block.
  EXPECT_FALSE(platform::PathExists(td_.Host("root/DiskOnChip/update_rom_zdb")))
      << "the work folder goes";
}

// A component whose cab or files failed keeps no version, so the next run
// installs it again; the others are not held back.
TEST_F(SystemUpdateTest, AFailedComponentIsTriedAgainByTheNextRun) {
  UpdateComponent a = Component("A", "1", 2);
  a.cab = "cab";
  UpdateComponent b = Component("B", "1", 2);
  b.new_files = {{"b.dll", "new b"}};
  const UpdateComponent c = Component("C", "1", 2);
  WriteUpdate({a, b, c});
  // wceload now exits with 1, so A's cab fails.
  MakeCabInstallerFail(true);
  td_.Write("root/Windows/b.dll", "old b");
  // A read-only b.dll makes B's copy of new files fail.
  platform::SetReadOnly(td_.Host("root/Windows/b.dll"), true);
  {
    CSystemUpdate update;
    RunUpdate(update);
  }
  EXPECT_EQ(Version(u"A"), std::nullopt);
  EXPECT_EQ(Version(u"B"), std::nullopt);
  // C has nothing to install and so succeeds beside the failures.
  EXPECT_EQ(Version(u"C"), 2u);

  MakeCabInstallerFail(false);
  platform::SetReadOnly(td_.Host("root/Windows/b.dll"), false);
  CSystemUpdate again;
  again.Prepare();
  // A and B have no key, so the listed model 1 brings them back; C's stored 2 is not older.
  EXPECT_EQ(EntryNames(again), (std::vector<std::u16string>{u"A", u"B"}));
  CountingProgress progress;
  again.Apply(&progress);
  EXPECT_EQ(Version(u"A"), 2u);
  EXPECT_EQ(Version(u"B"), 2u);
  // Once it is writable, the old file is replaced.
  EXPECT_EQ(td_.Read("root/Windows/b.dll"), "new b");
}

TEST_F(SystemUpdateTest, AComponentWhoseFilesDidNotUnpackOrLeaveTheFolderKeepsNoVersion) {
  UpdateComponent a = Component("A", "1", 4);
  UpdateComponent b = Component("B", "1", 4);
  b.new_files = {{"b1.dll", "one"}, {"b2.dll", "two"}};
  UpdateComponent c = Component("C", "1", 4);
  c.new_files = {{"..\\..\\..\\escape.dll", "out"}};  // a name that leaves the work folder
  WriteUpdate({a, b, c});
  platform::FaultyFileSystem faulty(td_.device());
  platform::ScopedFileSystem scope(faulty);
  CSystemUpdate update;
  // Only b2.dll fails to unpack, marking B incomplete during Prepare.
  faulty.FailPathsContaining(u"b2.dll", platform::FsStatus::kDiskFull);
  update.Prepare();
  faulty.FailPathsContaining(u"");  // the disk has room again
  CountingProgress progress;
  update.Apply(&progress);
  EXPECT_EQ(Version(u"A"), 4u);
  // B's b1.dll still installs, but the incomplete b2.dll keeps B's version out.
  EXPECT_EQ(Version(u"B"), std::nullopt);
  // C's unsafe entry was never extracted, and its component was marked incomplete.
  EXPECT_EQ(Version(u"C"), std::nullopt);
  EXPECT_EQ(td_.Read("root/Windows/b1.dll"), "one");
  // Neither the device root nor the DiskOnChip folder received the escaping file.
  EXPECT_FALSE(platform::PathExists(td_.Host("root/escape.dll")));
  EXPECT_FALSE(platform::PathExists(td_.Host("root/DiskOnChip/escape.dll")));
}

TEST_F(SystemUpdateTest, NewerDemonstrationDataAloneIsInstalledWithoutTheReplacementProgram) {
  // Model list 1|2 and version 4; without a key, model 1 brings the data in.
  WriteDemo("1|2 4\r\n");
  // An older file that the emptied demonstration folder must lose.
  td_.Write("root/Orv Data/demo_flash/old.dat", "older demo");
  CSystemUpdate update;
  update.Prepare();
  EXPECT_TRUE(update.DemoDataNeeded());
  // Three archive entries: version.txt and the two data files; no component adds steps.
  EXPECT_EQ(update.TotalSteps(), 3);
  EXPECT_EQ(td_.Read("root/DiskOnChip/version.txt"), "");
  std::vector<platform::HostEntry> left;
  ASSERT_TRUE(platform::ListDirectory(td_.Host("root/DiskOnChip"), &left));
  EXPECT_TRUE(left.empty()) << "the version file is read in a scratch folder that goes again";
  CountingProgress progress;
  update.Apply(&progress);
  // One step per entry; with no component there is no second loop.
  EXPECT_EQ(progress.advanced, 3);
  EXPECT_EQ(td_.Read("root/Orv Data/demo_flash/a.dat"), "demo a");
  EXPECT_EQ(td_.Read("root/Orv Data/demo_flash/maps/b.dat"), "demo b");
  EXPECT_FALSE(platform::PathExists(td_.Host("root/Orv Data/demo_flash/old.dat")));
  // The demonstration data's version goes under the DEMO_FLASH key.
  EXPECT_EQ(Version(u"DEMO_FLASH"), 4u);
  EXPECT_EQ(td_.Log(), "") << "no program runs";

  CSystemUpdate again;
  again.Prepare();
  EXPECT_FALSE(again.DemoDataNeeded());
  // The stored 4 is not older than 4, so there are no steps at all.
  EXPECT_EQ(again.TotalSteps(), 0);
}

TEST_F(SystemUpdateTest, AnUnreadableDemonstrationVersionLeavesTheDataOutAndNothingBehind) {
  // An eleven-character model list exceeds the nine allowed, the second text has no version, and
  // the empty file reads nothing.
  for (const char* text : {"1|2|3|4|5|6 4", "1|2", ""}) {
    WriteDemo(text);
    CSystemUpdate update;
    update.Prepare();
    EXPECT_FALSE(update.DemoDataNeeded()) << text;
    EXPECT_EQ(update.TotalSteps(), 0) << text;
    std::vector<platform::HostEntry> left;
    ASSERT_TRUE(platform::ListDirectory(td_.Host("root/DiskOnChip"), &left));
    // The scratch folder goes even when reading failed.
    EXPECT_TRUE(left.empty()) << text;
  }
}

// The device file system over the device, with every apostrophe of a name
// shown as a double quote: a name that the device cannot hold, and that a
// card of another file system could.
class QuotingFileSystem final : public platform::FileSystem {
 public:
  explicit QuotingFileSystem(platform::FileSystem& base) : base_(base) {}
  platform::Result<std::unique_ptr<platform::File>> Open(
      std::u16string_view path, const platform::OpenOptions& options) override {
    return base_.Open(In(path), options);
  }
  platform::FsStatus GetAttributes(std::u16string_view path, uint32_t* attributes) override {
    return base_.GetAttributes(In(path), attributes);
  }
  platform::FsStatus Find(std::u16string_view pattern,
                          std::vector<platform::FindEntry>* entries) override {
    const platform::FsStatus s = base_.Find(In(pattern), entries);
    // Names coming back swap apostrophes for quotes, so the code sees X"Y where the host holds
    // X'Y.
    for (platform::FindEntry& e : *entries) std::replace(e.name.begin(), e.name.end(), u'\'', u'"');
    return s;
  }
  platform::FsStatus DeleteFile(std::u16string_view path) override {
    return base_.DeleteFile(In(path));
  }
  platform::FsStatus CreateDirectory(std::u16string_view path) override {
    return base_.CreateDirectory(In(path));
  }
  platform::FsStatus RemoveDirectory(std::u16string_view path) override {
    return base_.RemoveDirectory(In(path));
  }
  platform::FsStatus MoveFile(std::u16string_view from, std::u16string_view to) override {
    return base_.MoveFile(In(from), In(to));
  }
  platform::FsStatus CopyFile(std::u16string_view from, std::u16string_view to,
                              bool fail_if_exists) override {
    return base_.CopyFile(In(from), In(to), fail_if_exists);
  }
  std::u16string ProgramPath() override { return base_.ProgramPath(); }

 private:
  // Each quote in a path goes back to an apostrophe before the host sees it.
  static std::u16string In(std::u16string_view path) {
    std::u16string p(path);
    std::replace(p.begin(), p.end(), u'"', u'\'');
    return p;
  }
  platform::FileSystem& base_;
};

TEST_F(SystemUpdateTest, AComponentWithADoubleQuoteInItsNameIsRefused) {
  // Stored as X'Y on the host, seen as X"Y through the quoting file system.
  UpdateComponent quoted = Component("X'Y", "1", 1);
  quoted.cab = "cab";
  WriteUpdate({quoted});
  QuotingFileSystem quoting(td_.device());
  platform::ScopedFileSystem scope(quoting);
  CSystemUpdate update;
  RunUpdate(update);
  // Scan skips the quoted folder, so nothing is chosen and no replacement program runs either.
  EXPECT_TRUE(update.Entries().empty());
  EXPECT_EQ(td_.Log(), "") << "the cab installer is never started";
}

}  // namespace
}  // namespace fw
