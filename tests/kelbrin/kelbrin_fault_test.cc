// The installer under faults of its device: the card pulled before the Nth
// file operation, the disk full from the Nth write, for every N from 1 until
// the install completes; and memory budgets too small to install. Never a
// hang, never a crash, status 0 or 1, nothing written outside the product's
// places, no version of an update component whose install did not complete.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "formats/package_archive_writer.h"
#include "kelbrin_device.h"

namespace kelbrin_test {
namespace {

using Snapshot = std::map<std::string, std::string>;

// Everything a program may change on the device: the product's folders and
// files, the update's targets, the POI files it deletes and the test sample
// beside the installer.
bool MayChange(const std::string& path) {
  static const char* const kPlaces[] = {
      "root/Program Files/Orvanta/",
      "root/Windows/Start Menu/Programs/Orvanta Navigation.lnk",
      "root/DiskOnChip/Speech/",
      "root/DiskOnChip/OrvNav_POIs/",
      "root/Orv Data/demo_flash/",
      "root/Windows/orvnav.dll",
      "root/Windows/new_gpsdrv.dll",
      "root/Windows/Pravex.exe",
      "cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE.SND",
      "cards/Storage Card/Kelbrin/TURNRIGHTMIDDLE_TTS.SND",
  };
  for (const char* place : kPlaces) {
    if (path.rfind(place, 0) == 0) return true;
  }
  return false;
}

Snapshot Take(const KelbrinDevice& device) {
  Snapshot s;
  for (const char* top : {"root", "cards"}) {
    for (const std::string& file : device.Files(top)) {
      const std::string path = std::string(top) + "/" + file;
      s[path] = device.Read(path);
    }
  }
  return s;
}

// The "faults" line a program that ended normally logs: its operations and
// writes. -1 when there is none.
void FaultCounts(const std::string& log, int64_t* operations, int64_t* writes) {
  static const std::regex kLine("faults\toperations=(\\d+)\twrites=(\\d+)\n");
  std::smatch m;
  *operations = *writes = -1;
  if (std::regex_search(log, m, kLine)) {
    *operations = std::stoll(m[1]);
    *writes = std::stoll(m[2]);
  }
}

class FaultSweep : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    samplecard::Options card = DefaultCard();
    card.update_models = "5";
    card.demo_models = "5";
    prepared_ = new KelbrinDevice("unit-k3", card);
    for (const char* name : {"PPOIS.PPI", "PPOIS.PPS", "mine.ppi"}) {
      prepared_->Write(std::string("root/DiskOnChip/OrvNav_POIs/") + name, name);
    }
    package_ = UnpackWithZdb(*prepared_, "cards/Storage Card/Kelbrin/update_rom.zdb");
    demo_ = UnpackWithZdb(*prepared_, "cards/Storage Card/Kelbrin/demo_flash.zdb");
  }
  static void TearDownTestSuite() {
    delete prepared_;
    prepared_ = nullptr;
  }

  static std::string PackageFile(const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::string& name) {
    for (const auto& [n, data] : files) {
      if (n == name) return data;
    }
    return "<missing>";
  }

  // Checks one run with the fault at `n`; returns whether the fault was met
  // (false once n lies beyond what the install does).
  bool CheckRun(const std::string& fault, int64_t n) {
    KelbrinDevice device(*prepared_);
    const Snapshot before = Take(device);
    const std::string where = fault + "=" + std::to_string(n);
    const int status = device.Run("/INSTALL", "CEDEV_FAULT=" + where, 120);
    EXPECT_TRUE(status == 0 || status == 1) << where << ": status " << status;
    const std::string log = device.Log();
    const std::string registry = device.Registry();
    const Snapshot after = Take(device);

    for (const auto& [path, data] : after) {
      const auto old = before.find(path);
      if (old == before.end() || old->second != data) {
        EXPECT_TRUE(MayChange(path)) << where << ": wrote " << path;
      }
      // A pulled card keeps what was being written on it when it went; the
      // device's own storage keeps no part of a file.
      if (path.rfind("root/", 0) == 0) {
        EXPECT_FALSE(path.ends_with(".klbtmp") || path.ends_with(".part"))
            << where << ": left " << path;
      }
    }
    for (const auto& [path, data] : before) {
      if (!after.count(path)) {
        EXPECT_TRUE(MayChange(path)) << where << ": deleted " << path;
      }
    }
    EXPECT_FALSE(device.Exists("root/DiskOnChip/update_rom_zdb")) << where;
    EXPECT_FALSE(device.Exists("root/DiskOnChip/Kelbrin_demo_check")) << where;

    // A version stands only for a complete install.
    const bool component =
        registry.find("[HKEY_LOCAL_MACHINE\\System\\Orvanta\\ORVSYSTEM]\n\"VersionOrvN\"") !=
        std::string::npos;
    if (component) {
      EXPECT_EQ(device.Read("root/Windows/orvnav.dll"),
                PackageFile(package_, "ORVSYSTEM/new/orvnav.dll"))
          << where;
      EXPECT_EQ(device.Read("root/Windows/new_gpsdrv.dll"),
                PackageFile(package_, "ORVSYSTEM/overwrite/gpsdrv.dll"))
          << where;
      EXPECT_NE(registry.find("\"\\\\Windows\\\\new_gpsdrv.dll\"=\"\\\\Windows\\\\gpsdrv.dll\""),
                std::string::npos)
          << where;
      EXPECT_NE(log.find("exit\t\\Windows\\wceload.exe\t0\n"), std::string::npos) << where;
    }
    if (registry.find("[HKEY_LOCAL_MACHINE\\System\\Orvanta\\DEMO_FLASH]\n\"VersionOrvN\"") !=
        std::string::npos) {
      for (const auto& [name, data] : demo_)
        EXPECT_EQ(device.Read("root/Orv Data/demo_flash/" + name), data) << where;
    }
    // An incomplete update is tried again by the next run (checked for a
    // share of the runs: each costs a whole install).
    if (!component && n % 16 == 0) {
      device.Write("device.log", "");
      EXPECT_EQ(device.Run("/INSTALL"), 0) << where;
      EXPECT_NE(
          device.Registry().find(
              "[HKEY_LOCAL_MACHINE\\System\\Orvanta\\ORVSYSTEM]\n\"VersionOrvN\"=dword:00000001"),
          std::string::npos)
          << where << ": not retried";
    }

    int64_t operations = 0, writes = 0;
    FaultCounts(log, &operations, &writes);
    if (operations < 0) return true;  // ended without its count: the fault ended it
    return fault == "pull-card" ? n <= operations : n <= writes;
  }

  static KelbrinDevice* prepared_;
  static std::vector<std::pair<std::string, std::string>> package_;
  static std::vector<std::pair<std::string, std::string>> demo_;
};

KelbrinDevice* FaultSweep::prepared_ = nullptr;
std::vector<std::pair<std::string, std::string>> FaultSweep::package_;
std::vector<std::pair<std::string, std::string>> FaultSweep::demo_;

// Every N from 1 on, two runs at a time, until a run's fault lies beyond its
// install.
TEST_P(FaultSweep, EveryNUntilTheInstallCompletes) {
  const std::string fault = GetParam();
  std::atomic<int64_t> next{1};
  std::atomic<int64_t> end{INT64_MAX};
  std::mutex report;
  auto worker = [&] {
    for (int64_t n = next++; n < end.load(); n = next++) {
      if (!CheckRun(fault, n)) {
        int64_t seen = end.load();
        while (n < seen && !end.compare_exchange_weak(seen, n)) {
        }
      }
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  ASSERT_LT(end.load(), INT64_MAX);
  std::printf("%s: every N from 1 to %lld\n", fault.c_str(), static_cast<long long>(end.load()));
}

INSTANTIATE_TEST_SUITE_P(Kelbrin, FaultSweep, ::testing::Values("pull-card", "full-at"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "pull-card" ? "CardPulled"
                                                                         : "DiskFull";
                         });

// A memory budget too small for the install ends the program with 1 and no
// restart, at start-up (256K) or during the install step after the system
// update asked for a restart (2M with a package of 12 000 entries, whose
// directory needs more); the 320x240 device installs within 32 MiB.
TEST(KelbrinMemory, TooLittleMemoryEndsWithOneAndNoRestart) {
  samplecard::Options card = DefaultCard();
  card.update_models = "1|2|3";
  KelbrinDevice prepared("km42", card);
  std::vector<formats::NamedData> many;
  for (int i = 0; i < 12000; ++i) {
    many.emplace_back("tiles\\" + std::to_string(i / 100) + "\\t" + std::to_string(i), "x");
  }
  std::string why;
  ASSERT_TRUE(
      formats::WritePackageFile(prepared.Host("cards/Storage Card/Nuvexa/Pocket.zdb"), many, &why))
      << why;
  const struct {
    const char* budget;
    bool updated;  // the update ran before memory ran out
  } cases[] = {{"256K", false}, {"2M", true}};
  for (const auto& c : cases) {
    KelbrinDevice device(prepared);
    std::string ini = device.Read("device.ini");
    ini.replace(ini.find("memory = 32M"), 12, std::string("memory = ") + c.budget);
    device.Write("device.ini", ini);
    EXPECT_EQ(device.Run("/INSTALL"), 1) << c.budget;
    const std::string log = device.Log();
    EXPECT_EQ(log.find("reboot"), std::string::npos) << c.budget << "\n" << log;
    EXPECT_EQ(log.find("wceload") != std::string::npos, c.updated) << c.budget << "\n" << log;
    EXPECT_NE(log.find("exit\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t1\n"), std::string::npos)
        << log;
  }
  EXPECT_EQ(prepared.Run("/INSTALL"), 0) << "memory = 32M";
  EXPECT_NE(prepared.Log().find("reboot\n"), std::string::npos);
  EXPECT_TRUE(prepared.Exists("root/Program Files/Orvanta/Navigation/tiles/119/t11999"));
}

}  // namespace
}  // namespace kelbrin_test
