/*
 * Tests CInstallEngine against an emulated test device whose file system maps onto host folders.
 * EngineTest builds that device with a storage card holding the installer and makes it the current
 * device, restoring the previous one afterwards. It clears cached device information, the
 * speech-folder answer and the preferences so that no test inherits another's state. ScriptedHost
 * stands in for the wizard pages: it records each page and progress screen shown and answers from
 * a per-page queue. Its hooks can read or change the settings, or throw Stop to halt the engine
 * mid-run. Tests that loop over cases drop the preferences after each case for the same reason.
 */
#include "engine/install_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "device/device_info.h"
#include "device/system_settings.h"
#include "formats/package_archive_writer.h"
#include "platform/device_faults.h"
#include "platform/host_file.h"
#include "platform/test_device.h"
#include "platform/unicode.h"
#include "prefs/preferences.h"
#include "storage/replacement_file.h"

namespace fw {
namespace {

using Step = CInstallEngine::Step;

// Indexes by the ScreenId's integer value, so it relies on the array order matching the ScreenId
// values.
const char* Name(ScreenId id) {
  static const char* const kNames[] = {
      "splash", "language",    "keyboard", "voice language", "speech", "voice", "distance",
      "mode",   "time format", "time",     "card usage",     "reboot", "launch"};
  return kNames[static_cast<int>(id)];
}

// Answers every page from a table: by default "next", "confirm" on the card
// usage and launch pages. A hook may look at the settings, change them or
// stop the engine (by throwing) before the answer is given.
class ScriptedHost final : public CScreenHost {
 public:
  // Thrown by hooks to abandon a run; EngineTest::Run catches it and returns false.
  struct Stop {};
  // The hook runs before the answer, so it can change settings as the page would, or throw before
  // any result is set.
  void RunScreen(ScreenId screen, CWizardSettings& settings) override {
    shown.push_back(Name(screen));
    if (hook) hook(screen, settings);
    // Card usage and launch default to confirm because "next" on those pages repeats the step,
    // which would loop forever.
    int32_t result = screen == ScreenId::kCardUsage || screen == ScreenId::kLaunch ? kResultConfirm
                                                                                   : kResultNext;
    // Each queued answer is used once, in order; an emptied queue falls back to the default.
    if (auto it = answers.find(screen); it != answers.end() && !it->second.empty()) {
      result = it->second.front();
      it->second.erase(it->second.begin());
    }
    settings.Set(kKeyResult, result);
  }
  // Every progress screen opened counts as shown, and its total is kept so tests can compare it
  // with the advances.
  std::unique_ptr<CProgressScreen> ShowProgress(ProgressId screen, int32_t total,
                                                CWizardSettings&) override {
    shown.push_back(screen == ProgressId::kInstall ? "install progress" : "update progress");
    totals.push_back(total);
    return std::make_unique<Progress>(this);
  }

  std::map<ScreenId, std::vector<int32_t>> answers;
  std::function<void(ScreenId, CWizardSettings&)> hook;
  // Called after each Advance has been added, so it sees the running count.
  std::function<void()> on_advance;
  std::vector<std::string> shown;
  std::vector<int32_t> totals;
  int32_t advanced = 0;
  bool closed = false;

 private:
  class Progress final : public CProgressScreen {
   public:
    explicit Progress(ScriptedHost* host) : host_(host) {}
    void Advance(int32_t steps) override {
      host_->advanced += steps;
      if (host_->on_advance) host_->on_advance();
    }
    void Close() override { host_->closed = true; }

   private:
    ScriptedHost* host_;
  };
};

// A device description: the system section gives the OEM name, and the cards section maps the
// Storage Card folder to a host folder under cards/.
constexpr const char* kK3 =
    "[system]\noem = Orvanta Unit K3\nversion = 5.0\n[cards]\nStorage Card = cards/Storage Card\n";

class EngineTest : public ::testing::Test {
 protected:
  // Creates the root folders the engine expects and a card holding the resource package, which is
  // what makes the card present. It then makes this device current and clears the caches left by
  // earlier tests.
  explicit EngineTest(const char* ini = kK3) : td_(ini) {
    for (const char* folder : {"root/Windows/Start Menu/Programs", "root/Program Files",
                               "root/DiskOnChip", "root/Orv Data"}) {
      platform::MakeDirectories(td_.Host(folder));
    }
    Card("Kelbrin/Kelbrin.rdb", "resources");
    Card("Kelbrin/Kelbrin.exe", "installer");
    td_.device().SetProgramPath(u"\\Storage Card\\Kelbrin\\Kelbrin.exe");
    previous_ = platform::InstallDevice(&td_.device());
    ReleaseDeviceInformation();
    ForgetSpeechFolderAnswer();
  }
  // Restores the previous device and clears the same caches, plus the process's preferences.
  ~EngineTest() override {
    platform::InstallDevice(previous_);
    ReleaseDeviceInformation();
    ForgetSpeechFolderAnswer();
    DropPreferences();
  }

  void Card(const std::string& relative, const std::string& data) {
    td_.Write("cards/Storage Card/" + relative, data);
  }
  // Packages go under the card's data folder, which is created first; a failed write fails the
  // test with the writer's reason.
  void Package(const std::string& relative, const std::vector<formats::NamedData>& entries) {
    platform::MakeDirectories(td_.Host("cards/Storage Card/Nuvexa"));
    std::string why;
    ASSERT_TRUE(
        formats::WritePackageFile(td_.Host("cards/Storage Card/" + relative), entries, &why))
        << why;
  }
  std::string Device(const std::string& relative) { return td_.Read("root/" + relative); }
  bool Exists(const std::string& relative) { return platform::PathExists(td_.Host(relative)); }
  // The temporary files of unfinished copies in a host folder of the device.
  std::vector<std::string> Leftovers(const std::string& relative) {
    std::vector<platform::HostEntry> entries;
    platform::ListDirectory(td_.Host(relative), &entries);
    std::vector<std::string> left;
    for (const platform::HostEntry& e : entries) {
      if (IsTemporaryFileName(platform::Utf8ToUtf16(e.name))) left.push_back(e.name);
    }
    return left;
  }
  // nullopt when the value is missing or is not a string.
  std::optional<std::u16string> MountFolder() {
    std::u16string text;
    const auto value =
        td_.device().registry().GetValue(platform::RegistryRoot::kLocalMachine,
                                         u"Software\\Orvanta\\Navigation", u"SDMountingFolder");
    if (!value.ok() || !value->AsString(&text)) return std::nullopt;
    return text;
  }
  // Runs an engine to its end; false when the host stopped it.
  bool Run(InstallMode mode, CScreenHost* host) {
    CInstallEngine engine(mode, host);
    // Only Stop is caught; any other exception propagates and fails the test.
    try {
      engine.Run();
    } catch (const ScriptedHost::Stop&) {
      return false;
    }
    return true;
  }

  platform::TestDevice td_;
  // Declared after td_, so the scoped file system is built from the device and torn down before
  // it.
  platform::ScopedFileSystem fs_{td_.device()};
  platform::Device* previous_ = nullptr;
};

// Each result of each page leads where the step table says: the page shown
// next, or the end of the wizard.
TEST_F(EngineTest, EveryPageResultLeadsWhereTheStepTableSays) {
  struct Case {
    ScreenId page;
    int32_t result;
    const char* next;  // null: the wizard ends
  };
  const Case cases[] = {
      {ScreenId::kSplash, 0, "splash"},           {ScreenId::kSplash, 1, nullptr},
      {ScreenId::kSplash, 2, "language"},         {ScreenId::kSplash, 3, "splash"},
      {ScreenId::kLanguage, 0, "language"},       {ScreenId::kLanguage, 1, nullptr},
      {ScreenId::kLanguage, 2, "keyboard"},       {ScreenId::kLanguage, 3, "language"},
      {ScreenId::kKeyboard, 0, "language"},       {ScreenId::kKeyboard, 1, nullptr},
      {ScreenId::kKeyboard, 2, "voice language"}, {ScreenId::kKeyboard, 3, "keyboard"},
      {ScreenId::kVoiceLanguage, 0, "keyboard"},  {ScreenId::kVoiceLanguage, 1, nullptr},
      {ScreenId::kVoiceLanguage, 2, "voice"},     {ScreenId::kVoiceLanguage, 3, "voice language"},
      {ScreenId::kVoice, 0, "voice language"},    {ScreenId::kVoice, 1, nullptr},
      {ScreenId::kVoice, 2, "distance"},          {ScreenId::kVoice, 3, "voice"},
      {ScreenId::kDistance, 0, "voice"},          {ScreenId::kDistance, 1, nullptr},
      {ScreenId::kDistance, 2, "mode"},           {ScreenId::kDistance, 3, "distance"},
      {ScreenId::kMode, 0, "distance"},           {ScreenId::kMode, 1, nullptr},
      {ScreenId::kMode, 2, "time format"},        {ScreenId::kMode, 3, "mode"},
      {ScreenId::kTimeFormat, 0, "mode"},         {ScreenId::kTimeFormat, 1, nullptr},
      {ScreenId::kTimeFormat, 2, "time"},         {ScreenId::kTimeFormat, 3, "time format"},
      {ScreenId::kTime, 0, "time format"},        {ScreenId::kTime, 1, "time"},
      {ScreenId::kTime, 2, "card usage"},         {ScreenId::kTime, 3, "time"},
      {ScreenId::kCardUsage, 0, "time"},          {ScreenId::kCardUsage, 1, nullptr},
      {ScreenId::kCardUsage, 2, "card usage"},    {ScreenId::kCardUsage, 3, "install progress"},
      {ScreenId::kLaunch, 0, "launch"},           {ScreenId::kLaunch, 1, nullptr},
      {ScreenId::kLaunch, 2, "launch"},           {ScreenId::kLaunch, 3, nullptr},
  };
  // Each case answers one page with one result. The hook marks that page reached and throws at the
  // following page; on_advance throws at the first progress step after it. So, for a stopped run,
  // shown.back() is where the result led. A case with no next must let the run end by itself.
  for (const Case& c : cases) {
    ScriptedHost host;
    host.answers[c.page] = {c.result};
    bool answered = false;
    host.hook = [&](ScreenId screen, CWizardSettings&) {
      if (answered) throw ScriptedHost::Stop{};
      answered = screen == c.page;
    };
    host.on_advance = [&] {
      if (answered) throw ScriptedHost::Stop{};
    };
    const bool ended = Run(kModeWizard, &host);
    const std::string where = std::string(Name(c.page)) + " result " + std::to_string(c.result);
    ASSERT_TRUE(answered) << where;
    if (c.next == nullptr) {
      EXPECT_TRUE(ended) << where << " shows " << host.shown.back();
    } else {
      EXPECT_FALSE(ended) << where;
      EXPECT_EQ(host.shown.back(), c.next) << where;
    }
    // A fresh engine is built per case; dropping the preferences keeps one case's loaded values
    // out of the next.
    DropPreferences();
  }
}

TEST_F(EngineTest, CancellingBeforeTheUpdateInstallsNothing) {
  Package("Nuvexa/Common.zdb", {{"Nuvexa.exe", "navigation"}});
  ScriptedHost host;
  // Cancel on the mode page ends the wizard before the update and install steps, so nothing is
  // written and the reboot flag stays clear.
  host.answers[ScreenId::kMode] = {kResultCancel};
  EXPECT_TRUE(Run(kModeWizard, &host));
  EXPECT_FALSE(Exists("root/Program Files/Orvanta/Navigation/PREFS.BIN"));
  EXPECT_FALSE(Exists("root/Program Files/Orvanta/Navigation/Nuvexa.exe"));
  EXPECT_FALSE(Exists("root/Windows/Start Menu/Programs/Orvanta Navigation.lnk"));
  EXPECT_EQ(MountFolder(), std::nullopt);
  EXPECT_FALSE(RebootFlag());
}

// A full wizard run: the pages in order, the progress of every item, and
// what the answers became.
TEST_F(EngineTest, AWizardRunInstallsWithThePagesAnswers) {
  Package("Nuvexa/Common.zdb", {{"Nuvexa.exe", "navigation"}, {"maps\\europe.map", "map"}});
  Package("Nuvexa/Pocket.zdb", {{"pocket.dat", "pocket"}});
  Package("Nuvexa/RondelPocket.zdb", {{"Satquill.exe", "gps"}});
  Package("Nuvexa/EN.zdb", {{"TURNRIGHTMIDDLE.SND", "english sample"}});
  Card("Nuvexa/GUI3.rdb", "gui");
  ScriptedHost host;
  // The hook changes settings while a page is up, as a page would, to check the changes reach
  // PREFS.BIN.
  host.hook = [](ScreenId screen, CWizardSettings& settings) {
    if (screen == ScreenId::kDistance) settings.Set(kKeyDistanceUnit, 1);
    if (screen == ScreenId::kVoice) settings.Set(kKeyVolume, 65535);
  };
  EXPECT_TRUE(Run(kModeWizard, &host));
  EXPECT_EQ(host.shown,
            (std::vector<std::string>{"splash", "language", "keyboard", "voice language", "voice",
                                      "distance", "mode", "time format", "time", "card usage",
                                      "install progress", "launch"}));
  // 1 + 2 + 1 + 1 entries + 13 copy items.
  EXPECT_EQ(host.totals, std::vector<int32_t>{18});
  // Each item advances once, so the sum equals the progress total.
  EXPECT_EQ(host.advanced, 18);
  EXPECT_TRUE(host.closed);
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/maps/europe.map"), "map");
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/pocket.dat"), "pocket");
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/resources/GUI3.rdb"), "gui");
  EXPECT_EQ(Device("DiskOnChip/Speech/Speech.zdb"), td_.Read("cards/Storage Card/Nuvexa/EN.zdb"));
  EXPECT_FALSE(Exists("cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE.SND"))
      << "the sample goes before the copy";
  const std::string prefs = Device("Program Files/Orvanta/Navigation/PREFS.BIN");
  ASSERT_EQ(prefs.size(), 246u);
  EXPECT_EQ(prefs[141], 100) << "volume in percent, at section 6 (offset 137) + 4";
  EXPECT_EQ(Device("Windows/Start Menu/Programs/Orvanta Navigation.lnk"),
            "46#\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\"");
  EXPECT_EQ(MountFolder(), u"Storage Card");
  EXPECT_NE(td_.Log().find("start\t\\Program Files\\Orvanta\\Navigation\\Satquill.exe\tsilent\n"),
            std::string::npos)
      << td_.Log();
}

TEST_F(EngineTest, UnattendedModesAskNoPageAndOnlyThePatchSkipsThePreferences) {
  Package("Nuvexa/EN.zdb", {{"TURNRIGHTMIDDLE.SND", "english"}});
  Package("Nuvexa/FR.zdb", {{"TURNRIGHTMIDDLE.SND", "french"}});
  const struct {
    InstallMode mode;
    bool with_host;
    bool prefs;
  } cases[] = {{kModeInstall, true, true}, {kModePatch, true, false}, {kModeWizard, false, true}};
  for (const auto& c : cases) {
    // The program folder is removed before each case, so any PREFS.BIN found comes from that
    // case's run.
    platform::RemoveTree(td_.Host("root/Program Files/Orvanta"));
    ScriptedHost host;
    ::testing::internal::CaptureStderr();
    CInstallEngine engine(c.mode, c.with_host ? &host : nullptr);
    engine.Run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host.shown.empty()) << c.mode;
    // Without pages the default voice language leads to the EN package in every case, though FR is
    // also on the card.
    EXPECT_EQ(engine.VoicePackagePath(), CNarrowString("\\Storage Card\\Nuvexa\\EN.zdb")) << c.mode;
    EXPECT_EQ(Device("DiskOnChip/Speech/Speech.zdb"), td_.Read("cards/Storage Card/Nuvexa/EN.zdb"));
    EXPECT_EQ(Exists("root/Program Files/Orvanta/Navigation/PREFS.BIN"), c.prefs) << c.mode;
    EXPECT_EQ(said.find("no wizard pages") != std::string::npos, !c.with_host) << said;
    DropPreferences();
  }
}

// With speech synthesis on the device, the voice-language page's choice
// picks the package and the speech sample, which becomes the plain one.
TEST_F(EngineTest, TheChosenVoiceBringsItsSampleForTheVoicePage) {
  // This folder gives the device speech synthesis, which brings the speech bit and the speech page
  // into play.
  platform::MakeDirectories(td_.Host("root/Orv Data/TTS"));
  Package("Nuvexa/FR.zdb",
          {{"TURNRIGHTMIDDLE.SND", "plain french"}, {"TURNRIGHTMIDDLE_TTS.SND", "spoken french"}});
  ScriptedHost host;
  std::string heard;
  int32_t voice_after_language = 0;
  // Choosing voice 1 with the speech bit makes the speech page appear before the voice page; the
  // hook stops at the voice page to read which sample was placed beside the installer.
  host.hook = [&](ScreenId screen, CWizardSettings& settings) {
    if (screen == ScreenId::kKeyboard) voice_after_language = settings.Get(kKeyVoiceLanguage);
    if (screen == ScreenId::kVoiceLanguage) settings.Set(kKeyVoiceLanguage, 1 | kSpeechBit);
    if (screen == ScreenId::kVoice) {
      // The speech variant was copied under the plain sample name, and nothing is left under the
      // speech name.
      heard = td_.Read("cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE.SND");
      EXPECT_FALSE(Exists("cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE_TTS.SND"));
      throw ScriptedHost::Stop{};
    }
  };
  EXPECT_FALSE(Run(kModeWizard, &host));
  EXPECT_EQ(voice_after_language, 2 | kSpeechBit) << "English has a speech voice";
  EXPECT_EQ(heard, "spoken french");
  EXPECT_EQ(host.shown, (std::vector<std::string>{"splash", "language", "keyboard",
                                                  "voice language", "speech", "voice"}));
}

// Three decoys: a folder whose path begins like the program-files folder, one without the resource
// package, and a valid one found after the Storage Card. Removing the card's installer folder
// moves the choice to the later folder, and removing that as well leaves no card.
TEST_F(EngineTest, TheCardIsTheFirstRootFolderHoldingTheInstallerOutsideTheProgramFiles) {
  td_.Write("root/Program Files Card/Kelbrin/Kelbrin.rdb",
            "not a card: its path starts as the program files");
  td_.Write("root/Another/Kelbrin/other.txt", "no installer here");
  td_.Write("root/Zeta/Kelbrin/Kelbrin.rdb", "a later folder");
  {
    CInstallEngine engine(kModeInstall, nullptr);
    EXPECT_EQ(engine.CardDataFolder(), CNarrowString("\\Storage Card\\Nuvexa\\"));
  }
  platform::RemoveTree(td_.Host("cards/Storage Card/Kelbrin"));
  CInstallEngine engine(kModeInstall, nullptr);
  EXPECT_EQ(engine.CardDataFolder(), CNarrowString("\\Zeta\\Nuvexa\\"));
  platform::RemoveTree(td_.Host("root/Zeta"));
  // CardPresent searches afresh on each call, while CardDataFolder keeps what the constructor
  // found.
  EXPECT_FALSE(engine.CardPresent());
}

// A copy that meets a pulled card or a full disk stops, says so, and leaves
// the destination as it was, without a temporary file: for every operation
// the card may go at and every write the disk may fill at.
TEST_F(EngineTest, ACopyStopsAtTheFirstFailureAndKeepsTheDestination) {
  // 100000 bytes take 7 reads and 7 writes of the engine's 16384-byte buffer.
  const std::string big(100000, 'x');
  Card("Nuvexa/big.bin", big);
  CInstallEngine engine(kModeInstall, nullptr);
  for (const bool pull : {true, false}) {
    int failed = 0;
    // n moves the fault one operation later each round until the copy gets through; after each
    // failure the old file must remain and no temporary file may be left.
    for (int64_t n = 1;; ++n) {
      td_.Write("root/old.bin", "the old file");
      platform::DeviceFaults faults(td_.device());
      if (pull) {
        faults.PullCardsBefore(n);
      } else {
        faults.FullFromWrite(n);
      }
      platform::ScopedFileSystem scope(faults);
      const bool copied = engine.CopyFile("\\Storage Card\\Nuvexa\\big.bin", "\\old.bin");
      EXPECT_EQ(Device("old.bin"), copied ? big : "the old file") << n;
      EXPECT_TRUE(Leftovers("root").empty()) << n;
      if (copied) break;
      ++failed;
    }
    // The card goes at each of the copy's card operations (look-ups, the
    // open, 7 reads among them); the disk fills at each of its 7 writes.
    if (pull) {
      EXPECT_GE(failed, 9);
    } else {
      EXPECT_EQ(failed, 7);
    }
  }
}

// A card pulled in the middle of a copy onto it may leave the copy's
// temporary file there; the next run's first copy into that folder removes
// it, as it removes a link left at such a name (never what it leads to), and
// leaves every other file alone.
TEST_F(EngineTest, TheNextRunRemovesWhatACopyCutShortLeftBesideItsDestination) {
  const std::string big(100000, 'x');
  Card("Nuvexa/big.bin", big);
  Card("Nuvexa/Voice.bin", "old voice");
  Card("Nuvexa/notes.klbtmp", "not ours");
  td_.Write("root/outside.bin", "must stay");
  bool left_one = false;
  // Each round pulls the card one operation later during a copy onto the card, plants a symbolic
  // link under a temporary-file name pointing outside the card, and then copies into the same
  // folder with a fresh engine.
  for (int64_t n = 1;; ++n) {
    bool copied = false;
    {
      platform::DeviceFaults faults(td_.device());
      faults.PullCardsBefore(n);
      platform::ScopedFileSystem scope(faults);
      copied =
          CInstallEngine(kModeInstall, nullptr)
              .CopyFile("\\Storage Card\\Nuvexa\\big.bin", "\\Storage Card\\Nuvexa\\Voice.bin");
    }
    EXPECT_EQ(td_.Read("cards/Storage Card/Nuvexa/Voice.bin"), copied ? big : "old voice") << n;
    left_one = left_one || !Leftovers("cards/Storage Card/Nuvexa").empty();
    const std::string link = td_.Host("cards/Storage Card/Nuvexa/Voice.bin.0badc0de.klbtmp");
    ASSERT_EQ(::symlink(td_.Host("root/outside.bin").c_str(), link.c_str()), 0) << n;

    // A new engine starts with an empty sweep, so its first copy into this folder clears what was
    // left there.
    CInstallEngine next(kModeInstall, nullptr);
    ASSERT_TRUE(
        next.CopyFile("\\Storage Card\\Nuvexa\\big.bin", "\\Storage Card\\Nuvexa\\Other.bin"))
        << n;
    EXPECT_TRUE(Leftovers("cards/Storage Card/Nuvexa").empty()) << n;
    EXPECT_EQ(td_.Read("cards/Storage Card/Nuvexa/notes.klbtmp"), "not ours");
    EXPECT_EQ(Device("outside.bin"), "must stay");
    // The destination is reset so the next round starts from the old voice file.
    td_.Write("cards/Storage Card/Nuvexa/Voice.bin", "old voice");
    if (copied) break;
  }
  EXPECT_TRUE(left_one) << "no pull left a temporary file: the case is not exercised";
}

TEST_F(EngineTest, PullingTheCardDuringTheInstallStopsTheItemsButNotTheShortcutAndMountFolder) {
  Package("Nuvexa/Common.zdb", {{"a.dat", "a"}, {"b.dat", "b"}});
  Card("Nuvexa/Resources.rdb", "resources");
  Package("Nuvexa/Pocket.zdb", {{"pocket.dat", "pocket"}});
  ScriptedHost host;
  // Removing the card's installer folder after the second advance makes the card absent. The
  // package under way still finishes and later items are skipped, while the shortcut and mount
  // value are still written.
  host.on_advance = [&] {
    if (host.advanced == 2) platform::RemoveTree(td_.Host("cards/Storage Card/Kelbrin"));
  };
  EXPECT_TRUE(Run(kModeWizard, &host));
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/b.dat"), "b")
      << "the package under way is finished";
  EXPECT_FALSE(Exists("root/Program Files/Orvanta/Navigation/resources/Resources.rdb"));
  EXPECT_FALSE(Exists("root/Program Files/Orvanta/Navigation/pocket.dat"));
  EXPECT_TRUE(Exists("root/Windows/Start Menu/Programs/Orvanta Navigation.lnk"));
  EXPECT_EQ(MountFolder(), u"Storage Card");
  EXPECT_EQ(host.shown.back(), "install progress") << "the wizard ends with the card";
}

// Entries whose names would leave the program folder are left out; the
// rest of the package and of the install go on.
TEST_F(EngineTest, EntryNamesNeverLeaveTheirFolder) {
  // A parent-folder step, a rooted path, a step back out of a subfolder, and a drive letter are
  // each left out, while the valid entry and the rest of the install still go in.
  Package("Nuvexa/Common.zdb", {{"..\\..\\Windows\\up.dll", "up"},
                                {"\\Windows\\rooted.dll", "rooted"},
                                {"maps\\..\\..\\side.dll", "side"},
                                {"C:\\drive.dll", "drive"},
                                {"Nuvexa.exe", "navigation"}});
  Card("Nuvexa/GUI3.rdb", "gui");
  EXPECT_TRUE(Run(kModeInstall, nullptr));
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/Nuvexa.exe"), "navigation");
  EXPECT_EQ(Device("Program Files/Orvanta/Navigation/resources/GUI3.rdb"), "gui");
  for (const char* outside :
       {"root/Windows/up.dll", "root/Windows/rooted.dll", "root/Program Files/side.dll",
        "root/Program Files/Orvanta/side.dll", "root/drive.dll"}) {
    EXPECT_FALSE(Exists(outside)) << outside;
  }
  EXPECT_EQ(td_.device().registry().KeyExists(platform::RegistryRoot::kLocalMachine,
                                              u"Software\\Orvanta\\Navigation"),
            true);
}

TEST_F(EngineTest, TheBootSplashFollowsTheScreenSize) {
  // The library at KLB_EXTERNAPI_PATH is placed in the device's Windows folder so the splash
  // update can be called.
  platform::CopyHostFile(KLB_EXTERNAPI_PATH, td_.Host("root/Windows/EXTERNAPI.DLL"), false);
  Card("Kelbrin/UnitK3_UserSplashScreen.bmp", "480");
  Card("Kelbrin/PNDUserSplashScreen.bmp", "320");
  const struct {
    const char* display;
    const char* picture;  // null: not changed
  } cases[] = {
      {"width = 480\nheight = 272\n", "\\Storage Card\\Kelbrin\\UnitK3_UserSplashScreen.bmp"},
      {"width = 320\nheight = 240\n", "\\Storage Card\\Kelbrin\\PNDUserSplashScreen.bmp"},
      {"width = 400\nheight = 240\n", nullptr},
  };
  // Each case rewrites the display size and empties the device log, so only this run's call is
  // found: 480x272 and 320x240 pick their pictures, and 400x240 makes no call.
  for (const auto& c : cases) {
    td_.Write("device.ini", std::string(kK3) + "[display]\n" + c.display);
    td_.Write("device.log", "");
    Run(kModeInstall, nullptr);
    const std::string log = td_.Log();
    const size_t call = log.find("externapi\tUpdateSplashScreen\t");
    if (c.picture == nullptr) {
      EXPECT_EQ(call, std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(std::string("externapi\tUpdateSplashScreen\t") + c.picture + "\t0\n"),
                std::string::npos)
          << log;
    }
    DropPreferences();
  }
}

// Models 1 to 3 lose their POI files (sub-folders stay); the others keep
// them. Without a device library a KM42 or a Unit K3 is model 1.
TEST_F(EngineTest, OnlyModelsOneToThreeLoseTheirPoiFiles) {
  const struct {
    const char* oem;
    bool purged;
  } cases[] = {
      {"KM42", true}, {"Orvanta Unit K3", true}, {"Orvanta Unit K1", false}, {"Other", false}};
  for (const auto& c : cases) {
    // The cached device information is released so the new OEM name is read.
    td_.Write("device.ini", std::string("[system]\noem = ") + c.oem +
                                "\n[cards]\nStorage Card = cards/Storage Card\n");
    ReleaseDeviceInformation();
    td_.Write("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI", "pois");
    // A file in a sub-folder checks that the sub-folder and its contents are kept even when the
    // POI files go.
    td_.Write("root/DiskOnChip/OrvNav_POIs/keep/inner.ppi", "kept");
    Run(kModeInstall, nullptr);
    EXPECT_EQ(Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI"), !c.purged) << c.oem;
    EXPECT_EQ(Device("DiskOnChip/OrvNav_POIs/keep/inner.ppi"), "kept") << c.oem;
    DropPreferences();
  }
}

TEST_F(EngineTest, TheDefaultsFilePreselectsTheKeyboardButNotTheLanguage) {
  // A DEFAULT.BIN from an earlier installation: French, keyboard 2.
  CRef<CPreferences> earlier = MakeRef<CPreferences>();
  earlier->SetInterfaceLanguage(1);
  earlier->SetKeyboardLayout(2);
  const std::vector<uint8_t> bytes = earlier->Encode();
  td_.Write("root/Program Files/Orvanta/Navigation/DEFAULT.BIN",
            std::string(bytes.begin(), bytes.end()));
  ScriptedHost host;
  int32_t keyboard = -1, language = -1;
  // Stops at the splash page, the first page after the defaults-file step, to read the settings
  // that step left.
  host.hook = [&](ScreenId screen, CWizardSettings& settings) {
    if (screen != ScreenId::kSplash) return;
    keyboard = settings.Get(kKeyKeyboard);
    language = settings.Get(kKeyLanguage);
    throw ScriptedHost::Stop{};
  };
  Run(kModeWizard, &host);
  // The keyboard comes from the file, while the language keeps the built-in default.
  EXPECT_EQ(keyboard, 2);
  EXPECT_EQ(language, 2);
}

}  // namespace
}  // namespace fw
