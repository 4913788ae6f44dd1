// The installer run unattended on sample cards, checked from outside: the
// device folder, the registry and the device log.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "formats/preferences_writer.h"
#include "kelbrin_device.h"
#include "platform/device.h"
#include "platform/device_process.h"
#include "platform/window_table.h"

namespace kelbrin_test {
namespace {

// Both paths end in a slash so file names can be appended directly.
constexpr const char* kProgramFolder = "root/Program Files/Orvanta/Navigation/";
constexpr const char* kCard = "cards/Storage Card/";

// PREFS.BIN as an unattended installation writes it over `image` (the
// defaults, or an earlier DEFAULT.BIN): English, the keyboard of the defaults
// file, 24 hours, voice 2 without speech, voice on, volume 80 %, distance
// and mode 0.
std::string InstalledPrefs(formats::PrefsImage image, int keyboard) {
  // The Set and SetText calls return the image, so they chain; fields not named here keep the
  // values of `image`.
  image.Set("9.time_format", 0).Set("9.interface_language", 2).Set("9.keyboard", keyboard);
  image.SetText("3.text2", "UND").Set("4.distance_unit", 0).Set("6.voice_language", 2);
  image.Set("0.a", 1).Set("0.b", 2).Set("6.voice_guidance", 1).Set("6.volume", 80).Set("4.mode", 0);
  const std::vector<uint8_t> bytes = image.Encode();
  return std::string(bytes.begin(), bytes.end());
}

// Only files the package holds are compared; extra files in `folder` are allowed.
void ExpectUnpacked(const KelbrinDevice& device, const std::string& package,
                    const std::string& folder) {
  const auto files = UnpackWithZdb(device, package);
  ASSERT_FALSE(files.empty()) << package;
  for (const auto& [name, data] : files)
    EXPECT_EQ(device.Read(folder + name), data) << package << ": " << name;
}

void WritePoiFiles(const KelbrinDevice& device) {
  for (const char* name : {"PPOIS.PPI", "PPOIS.PPS", "mine.ppi"}) {
    // Each file holds its own name, so a surviving file is easy to tell apart.
    device.Write(std::string("root/DiskOnChip/OrvNav_POIs/") + name, name);
  }
}

struct UnattendedCase {
  const char* profile;
  const char* switches;
  const char* update_models;  // "": no update package
  // Models 1 to 3 lose every POI file at install, so this decides which of them must remain.
  int model;                  // the device model the profile gives
  const char* splash;
};

class UnattendedInstall : public ::testing::TestWithParam<UnattendedCase> {};

TEST_P(UnattendedInstall, BringsEverythingInPlace) {
  const UnattendedCase& c = GetParam();
  samplecard::Options card = DefaultCard();
  card.update_models = c.update_models;
  KelbrinDevice device(c.profile, card);
  WritePoiFiles(device);
  ASSERT_EQ(device.Run(c.switches), 0);

  // The packages and copy items.
  ExpectUnpacked(device, std::string(kCard) + "Nuvexa/Common.zdb", kProgramFolder);
  ExpectUnpacked(device, std::string(kCard) + "Nuvexa/Pocket.zdb", kProgramFolder);
  ExpectUnpacked(device, std::string(kCard) + "Nuvexa/RondelPocket.zdb", kProgramFolder);
  for (const char* item :
       {"Resources.rdb", "GUI3.rdb", "GUI3Common.rdb", "CBCommon.zdb", "CBNav.zdb", "CBWeather.zdb",
        "CBMyOrv.zdb", "CBTrafic.zdb", "CBSize1.zdb", "CBSize2.zdb", "CBSize4.zdb"}) {
    EXPECT_EQ(device.Read(std::string(kProgramFolder) + "resources/" + item),
              device.Read(std::string(kCard) + "Nuvexa/" + item))
        << item;
  }
  EXPECT_EQ(device.Read("root/DiskOnChip/Speech/Sound.zdb"),
            device.Read(std::string(kCard) + "Nuvexa/Sound.zdb"));
  EXPECT_EQ(device.Read("root/DiskOnChip/Speech/Speech.zdb"),
            device.Read(std::string(kCard) + "Nuvexa/EN.zdb"));
  // The sample sound file must not be left on the card after the install.
  EXPECT_FALSE(device.Exists(std::string(kCard) + "Kelbrin/TURNRIGHTMIDDLE.SND"));

  // Preferences, shortcut, registry.
  const bool patch = std::string(c.switches) == "/PATCH";
  if (patch) {
    EXPECT_FALSE(device.Exists(std::string(kProgramFolder) + "PREFS.BIN"));
  } else {
    // A full install writes PREFS.BIN from the built-in defaults with keyboard 0, since no
    // DEFAULT.BIN exists here.
    EXPECT_EQ(device.Read(std::string(kProgramFolder) + "PREFS.BIN"), InstalledPrefs({}, 0));
  }
  EXPECT_EQ(device.Read("root/Windows/Start Menu/Programs/Orvanta Navigation.lnk"),
            "46#\"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe\"");
  const std::string registry = device.Registry();
  EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\Navigation]"
                          "\n\"SDMountingFolder\"=\"Storage Card\"\n"),
            std::string::npos)
      << registry;

  // The POI files: those of the navigation software go before the engine
  // runs (not in a patch), and models 1 to 3 lose every one at the install.
  const bool purged = c.model >= 1 && c.model <= 3;
  EXPECT_EQ(device.Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI"), patch && !purged);
  EXPECT_EQ(device.Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPS"), patch && !purged);
  EXPECT_EQ(device.Exists("root/DiskOnChip/OrvNav_POIs/mine.ppi"), !purged);

  // The system update.
  const bool update = *c.update_models != '\0';
  if (update) {
    const auto package = UnpackWithZdb(device, std::string(kCard) + "Kelbrin/update_rom.zdb");
    for (const auto& [name, data] : package) {
      // Only three package files have a fixed place on the device: gpsdrv.dll is placed as
      // new_gpsdrv.dll, and the registry entry checked below maps it to gpsdrv.dll.
      const char* placed = name == "ORVSYSTEM/new/orvnav.dll" ? "root/Windows/orvnav.dll"
                           : name == "ORVSYSTEM/overwrite/gpsdrv.dll"
                               ? "root/Windows/new_gpsdrv.dll"
                           : name == "Pravex.exe" ? "root/Windows/Pravex.exe"
                                                  : nullptr;
      if (placed != nullptr) {
        EXPECT_EQ(device.Read(placed), data) << name;
      }
    }
    EXPECT_NE(
        registry.find(
            "[HKEY_LOCAL_MACHINE\\System\\Orvanta\\ORVSYSTEM]\n\"VersionOrvN\"=dword:00000001\n"),
        std::string::npos)
        << registry;
    EXPECT_NE(registry.find("\"\\\\Windows\\\\new_gpsdrv.dll\"=\"\\\\Windows\\\\gpsdrv.dll\""),
              std::string::npos)
        << registry;
  } else {
    // With no update package the registry must not mention the component at all.
    EXPECT_EQ(registry.find("ORVSYSTEM"), std::string::npos);
  }
  EXPECT_FALSE(device.Exists("root/DiskOnChip/update_rom_zdb"));

  // What happened, in order.
  const std::string program = "\\Storage Card\\Kelbrin\\Kelbrin.exe";
  // The sound mixer switches the speaker on as the program starts and off
  // as it ends.
  std::string expected = "start\t" + program + "\t" + c.switches + "\n" +
                         "externapi\tCDS_OP_EN\t1\n"
                         "event\tBackLightChangeEvent\tset\n"
                         "externapi\tConnectRdsDevice\t1\n"
                         "externapi\tCloseRdsDevice\n";
  // The update runs wceload on the cab unpacked into update_rom_zdb and then Pravex.exe, both
  // before Satquill.
  if (update) {
    expected +=
        "start\t\\Windows\\wceload.exe\t/noaskdest /noui "
        "\"\\DiskOnChip\\update_rom_zdb\\ORVSYSTEM\\ORVSYSTEM.cab\"\n"
        "exit\t\\Windows\\wceload.exe\t0\n"
        "start\t\\Windows\\Pravex.exe\t\n"
        "exit\t\\Windows\\Pravex.exe\t0\n";
  }
  expected +=
      "start\t\\Program Files\\Orvanta\\Navigation\\Satquill.exe\tsilent\n"
      "exit\t\\Program Files\\Orvanta\\Navigation\\Satquill.exe\t0\n"
      "externapi\tUpdateSplashScreen\t\\Storage Card\\Kelbrin\\" +
      std::string(c.splash) +
      "\t0\n"
      "externapi\tCDS_OP_EN\t0\n";
  // A restart is logged only after a system update.
  if (update) expected += "reboot\n";
  expected += "exit\t" + program + "\t0\n";
  EXPECT_EQ(device.Log(), expected);

  // A second run finds everything up to date: no restart.
  device.Write("device.log", "");
  ASSERT_EQ(device.Run(c.switches), 0);
  EXPECT_EQ(device.Log().find("reboot"), std::string::npos) << device.Log();
  EXPECT_EQ(device.Log().find("wceload"), std::string::npos) << device.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Kelbrin, UnattendedInstall,
    ::testing::Values(UnattendedCase{"unit-k3", "/INSTALL", "", 5, "UnitK3_UserSplashScreen.bmp"},
                      UnattendedCase{"unit-k3", "/PATCH", "5", 5, "UnitK3_UserSplashScreen.bmp"},
                      UnattendedCase{"km42", "/INSTALL", "1|2|3", 3, "PNDUserSplashScreen.bmp"},
                      UnattendedCase{"km42", "/PATCH", "", 3, "PNDUserSplashScreen.bmp"}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) {
      // Test names join profile, switch and update: unit-k3 with /PATCH and an update gives
      // UnitK3PatchWithUpdate.
      return std::string(info.param.profile == std::string("km42") ? "Km42" : "UnitK3") +
             (info.param.switches == std::string("/PATCH") ? "Patch" : "Install") +
             (*info.param.update_models ? "WithUpdate" : "");
    });

// An earlier installation's DEFAULT.BIN gives the keyboard and every field
// the installer does not set; the language stays English.
TEST(Kelbrin, TheDefaultsFileCarriesIntoThePreferences) {
  KelbrinDevice device("unit-k3", DefaultCard());
  formats::PrefsImage earlier;
  // The earlier language is 1; PREFS.BIN must still come out with language 2, while keyboard 2 and
  // the fields the installer leaves alone carry over.
  earlier.Set("9.interface_language", 1).Set("9.keyboard", 2).Set("9.flag4", 0).Set("5.value", 77);
  earlier.SetText("1.text", "Lyon").Set("4.distance_unit", 1).Set("6.volume", 20);
  earlier.text_pairs = {{"home", "Place Bellecour"}};
  earlier.items = {3, 1};
  const std::vector<uint8_t> bytes = earlier.Encode();
  device.Write(std::string(kProgramFolder) + "DEFAULT.BIN",
               std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(device.Run("/INSTALL"), 0);
  EXPECT_EQ(device.Read(std::string(kProgramFolder) + "PREFS.BIN"), InstalledPrefs(earlier, 2));
}

TEST(Kelbrin, ADefaultsFileThatDoesNotReadLeavesTheDefaults) {
  KelbrinDevice device("unit-k3", DefaultCard());
  formats::PrefsImage earlier;
  earlier.Set("9.keyboard", 2).SetText("1.text", "Lyon");
  std::vector<uint8_t> bytes = earlier.Encode();
  // Cutting the encoded file short makes it unreadable, so the installer must fall back to the
  // defaults with keyboard 0.
  bytes.resize(bytes.size() - 3);  // cut short
  device.Write(std::string(kProgramFolder) + "DEFAULT.BIN",
               std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(device.Run("/INSTALL"), 0);
  EXPECT_EQ(device.Read(std::string(kProgramFolder) + "PREFS.BIN"), InstalledPrefs({}, 0));
}

TEST(Kelbrin, TheVersionSwitchEndsAtOnceWithItsCode) {
  KelbrinDevice device("unit-k3", DefaultCard());
  WritePoiFiles(device);
  const std::string registry = device.Registry();
  // The host status keeps only the low 8 bits of the exit code, so 458754 shows as 2, while the
  // log records the whole code.
  EXPECT_EQ(device.Run("/version"), 458754 & 0xFF);
  EXPECT_EQ(device.Log(),
            "start\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t/version\n"
            "exit\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t458754\n");
  // The version switch touches neither the registry nor any file.
  EXPECT_EQ(device.Registry(), registry);
  EXPECT_TRUE(device.Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI"));
  EXPECT_FALSE(device.Exists("root/Program Files/Orvanta"));
}

TEST(Kelbrin, ResourcesThatDoNotLoadEndTheProgramWithOne) {
  KelbrinDevice device("unit-k3", DefaultCard());
  WritePoiFiles(device);
  // With the program's own resource file gone, the program must end with 1 before it changes
  // anything.
  platform::RemoveFile(device.Host(std::string(kCard) + "Kelbrin/Kelbrin.rdb"));
  EXPECT_EQ(device.Run("/INSTALL"), 1);
  EXPECT_TRUE(device.Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI"));
  EXPECT_FALSE(device.Exists(std::string(kProgramFolder) + "PREFS.BIN"));
  EXPECT_NE(device.Log().find("exit\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t1\n"), std::string::npos)
      << device.Log();
}

// With the navigation software's window on the screen, the installer brings
// it to the front and ends, touching nothing.
TEST(Kelbrin, TheNavigationSoftwareRunningStopsTheInstaller) {
  KelbrinDevice device("unit-k3", DefaultCard());
  WritePoiFiles(device);
  // The ini line makes Nuvexa.exe run as navstub, whose window the installer then finds.
  device.AddIniLine("programs", "Nuvexa.exe = @navstub");
  device.Write(std::string(kProgramFolder) + "Nuvexa.exe", "the navigation software");
  platform::Result<std::unique_ptr<platform::Device>> opened =
      platform::Device::Open(device.folder());
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<platform::Device> handle = std::move(*opened);
  // The third argument 1 replaces any existing CEDEV_BIN with the build's tool folder.
  setenv("CEDEV_BIN", KLB_BIN_DIR, 1);
  platform::Result<std::unique_ptr<platform::DeviceProcess>> started = platform::StartDeviceProgram(
      *handle, u"\\Program Files\\Orvanta\\Navigation\\Nuvexa.exe", u"30");
  ASSERT_TRUE(started.ok()) << started.status().ToString();
  std::unique_ptr<platform::DeviceProcess> navigation = std::move(*started);
  platform::TopLevelWindow window;
  // Polls every 10 ms, up to 500 times (about 5 seconds), until the navigation window appears.
  for (int i = 0;
       i < 500 && !platform::FindTopLevelWindow(*handle, u"SWApplicationWindow", &window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(platform::FindTopLevelWindow(*handle, u"SWApplicationWindow", &window));
  EXPECT_EQ(device.Run("/INSTALL"), 0);
  ::kill(navigation->pid(), SIGTERM);
  EXPECT_EQ(navigation->Wait(), 0);
  // Kelbrin's lines in this order (navstub's own may come between them).
  const std::string log = device.Log();
  size_t at = 0;
  for (const char* line : {"start\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t/INSTALL\n",
                           "foreground\tSWApplicationWindow\tNuvexa\n",
                           "exit\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t0\n"}) {
    // Each search starts where the last match was found, so the lines must appear in this order.
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in order in\n" << log;
  }
  // No backlight event shows that the installer never started its install steps.
  EXPECT_EQ(log.find("BackLightChangeEvent"), std::string::npos) << log;
  EXPECT_NE(log.find("navstub\tforeground\n"), std::string::npos) << log;
  EXPECT_TRUE(device.Exists("root/DiskOnChip/OrvNav_POIs/PPOIS.PPI"));
  EXPECT_FALSE(device.Exists(std::string(kProgramFolder) + "PREFS.BIN"));
}

}  // namespace
}  // namespace kelbrin_test
