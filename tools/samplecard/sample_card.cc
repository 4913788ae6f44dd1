/*
 * Builds a sample product card folder from generated content. MakeSampleCard checks the voice
 * names, creates the Kelbrin and Nuvexa folders and copies Kelbrin.rdb from the given or default
 * path. It then writes each package in turn and stops at the first failure, with the reason in
 * why. MapData fills archives and blobs; when a size is asked for, 60 percent goes into Common.zdb
 * as pieces and the rest is split over four copy items. Seeds are handed out in a fixed order, so
 * the same options give the same generated data.
 */
#include "sample_card.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "formats/package_archive_writer.h"
#include "formats/preferences_writer.h"
#include "formats/update_package_writer.h"
#include "platform/host_file.h"

namespace samplecard {
namespace {

using formats::NamedData;

// With 16 MiB pieces, 40 MiB of content is written as pieces of 16, 16 and 8 MiB, each generated
// just before it is written.
constexpr uint64_t kMiB = 1 << 20;
// Big content goes in pieces of this size, so memory stays small.
constexpr uint64_t kPieceBytes = 16 * kMiB;

// The voices that also come with a speech-synthesis sample.
bool HasSpeechVoice(const std::string& name) {
  return name == "EN" || name == "EN_US" || name == "NE" || name == "FR" || name == "GE" ||
         name == "IT" || name == "SP";
}

// Bytes that look like map data: runs of small steps between coordinates,
// which compress about two to one. The same seed gives the same bytes.
std::string MapData(uint64_t size, uint32_t seed) {
  std::string out(size, '\0');
  // The seed is spread by one multiply, and each step then advances state as a linear congruential
  // generator, so a seed repeats its sequence.
  uint32_t state = seed * 2654435761u + 1;
  int16_t x = 0, y = 0;
  // Only whole four-byte steps are written, so a size not divisible by four leaves its last one to
  // three bytes zero.
  for (uint64_t i = 0; i + 4 <= size; i += 4) {
    state = state * 1664525u + 1013904223u;
    // Five bits give 0 to 31, so each step moves x and y by -15 to +16; for example, 0 moves x by
    // -15. Each coordinate is stored as a little-endian 16-bit value.
    x = static_cast<int16_t>(x + static_cast<int>((state >> 24) & 0x1F) - 15);
    y = static_cast<int16_t>(y + static_cast<int>((state >> 16) & 0x1F) - 15);
    out[i] = static_cast<char>(x);
    out[i + 1] = static_cast<char>(x >> 8);
    out[i + 2] = static_cast<char>(y);
    out[i + 3] = static_cast<char>(y >> 8);
  }
  return out;
}

std::string Text(const std::string& what) {
  return what + ": sample content of the navigation product\r\n";
}

bool WriteFile(const std::string& path, const std::string& data, std::string* why) {
  const platform::Status wrote = platform::WriteFileAtomically(path, data);
  if (wrote.ok()) return true;
  *why = wrote.message();
  return false;
}

// Writes a package whose entries come from `entries`, then from `big`: `total`
// bytes of map data in pieces named by `name_of`.
bool WriteArchive(const std::string& path, const std::vector<NamedData>& entries, uint64_t total,
                  const std::function<std::string(int)>& name_of, uint32_t seed, std::string* why) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    *why = "cannot create " + path;
    return false;
  }
  formats::PackageArchiveOptions options;
  // Large content is packed quickly: the benchmark reads it, it does not
  // measure how well it was packed.
  if (total > 0) options.level = 1;
  formats::PackageArchiveWriter writer(out, options);
  bool ok = true;
  for (const auto& [name, data] : entries) {
    if (ok && !writer.AddEntry(name, data.data(), data.size(), why)) ok = false;
  }
  int piece = 0;
  for (uint64_t done = 0; ok && done < total; done += kPieceBytes, ++piece) {
    const std::string data =
        MapData(std::min(kPieceBytes, total - done), seed + static_cast<uint32_t>(piece));
    if (!writer.AddEntry(name_of(piece), data.data(), data.size(), why)) ok = false;
  }
  // A close failure is reported only if nothing failed before, so the first reason is kept.
  if (std::fclose(out) != 0 && ok) {
    *why = "cannot write " + path;
    ok = false;
  }
  if (!ok) *why = path + ": " + *why;
  return ok;
}

// Writes a plain file of `head` followed by `total` bytes of map data.
bool WriteBlob(const std::string& path, const std::string& head, uint64_t total, uint32_t seed,
               std::string* why) {
  // A failed fopen leaves ok false, so the loop and the close are skipped. Every failure gives the
  // same "cannot write" message.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out && std::fwrite(head.data(), 1, head.size(), out) == head.size();
  int piece = 0;
  for (uint64_t done = 0; ok && done < total; done += kPieceBytes, ++piece) {
    const std::string data =
        MapData(std::min(kPieceBytes, total - done), seed + static_cast<uint32_t>(piece));
    ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  }
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok) *why = "cannot write " + path;
  return ok;
}

// Looks for ../content/SCREEN/Kelbrin.rdb relative to the program's own folder, such as
// content/480x272 for the default screen.
std::string DefaultRdb(const std::string& screen) {
  const std::string self = platform::ProgramPath();
  return self.substr(0, self.find_last_of('/')) + "/../content/" + screen + "/Kelbrin.rdb";
}

}  // namespace

const std::vector<std::string>& VoiceNames() {
  static const std::vector<std::string> kNames = {"FR", "EN", "GE", "SP", "IT", "NE", "PO",   "FL",
                                                  "NO", "SW", "DA", "FI", "PL", "CZ", "EN_US"};
  return kNames;
}

bool MakeSampleCard(const Options& o, std::string* why) {
  // Every voice is checked before any folder is made, so an unknown name writes nothing.
  for (const std::string& voice : o.voices) {
    if (std::find(VoiceNames().begin(), VoiceNames().end(), voice) == VoiceNames().end()) {
      *why = "no voice named " + voice;
      return false;
    }
  }
  const std::string kelbrin = o.out + "/Kelbrin";
  const std::string nuvexa = o.out + "/Nuvexa";
  for (const std::string& folder : {kelbrin, nuvexa}) {
    if (const platform::Status made = platform::MakeDirectories(folder); !made.ok()) {
      *why = made.message();
      return false;
    }
  }

  // The installer.
  const std::string rdb_path = o.rdb.empty() ? DefaultRdb(o.screen) : o.rdb;
  platform::Result<std::string> read = platform::ReadWholeFile(rdb_path);
  if (!read.ok()) {
    *why = read.status().message();
    return false;
  }
  const std::string& rdb = *read;
  // The || chain stops at the first failing write, and WriteFile has already set why.
  if (!WriteFile(kelbrin + "/Kelbrin.rdb", rdb, why) ||
      !WriteFile(kelbrin + "/Kelbrin.exe",
                 "Kelbrin: the installer, run as @kelbrin on the device\r\n", why) ||
      !WriteFile(kelbrin + "/PNDUserSplashScreen.bmp", SplashPicture(320, 240), why) ||
      !WriteFile(kelbrin + "/UnitK3_UserSplashScreen.bmp", SplashPicture(480, 272), why)) {
    return false;
  }

  // The packages unpacked into the program folder; the large content's maps
  // go into Common.zdb.
  const uint64_t extra = o.size_mib * kMiB;
  // Sixty percent of the extra content goes to Common.zdb. --size 100 gives 104857600 bytes: maps
  // gets 62914560, and each of the four large copy items below gets 10485760. The integer
  // divisions never give out more than extra.
  const uint64_t maps = extra / 10 * 6;
  std::vector<NamedData> common = {{"Nuvexa.exe", Text("Nuvexa.exe, the navigation software")},
                                   {"maps\\europe.map", MapData(200000, 1)},
                                   {"maps\\cities.idx", MapData(30000, 2)},
                                   {"fonts\\road.fnt", Text("road names font")}};
  // default_language 0 stands for no --defaults, since main refuses a LANG below 1.
  if (o.default_language != 0) {
    formats::PrefsImage defaults;
    defaults.Set("9.interface_language", o.default_language).Set("9.keyboard", o.default_keyboard);
    const std::vector<uint8_t> bytes = defaults.Encode();
    common.emplace_back("DEFAULT.BIN", std::string(bytes.begin(), bytes.end()));
  }
  // Piece 0 becomes maps\region00.map; the two digits are a least width, not a limit.
  auto map_name = [](int piece) {
    char name[40];
    std::snprintf(name, sizeof name, "maps\\region%02d.map", piece);
    return std::string(name);
  };
  if (!WriteArchive(nuvexa + "/Common.zdb", common, maps, map_name, 100, why)) return false;
  if (!formats::WritePackageFile(
          nuvexa + "/Pocket.zdb",
          {{"Pocket.dll", Text("Pocket.dll")}, {"skins\\pocket.skn", Text("pocket skin")}}, why)) {
    return false;
  }
  if (o.rondel &&
      !formats::WritePackageFile(nuvexa + "/RondelPocket.zdb",
                                 {{"Satquill.exe", Text("Satquill.exe, the GPS set-up utility")},
                                  {"rondel\\receivers.dat", MapData(4000, 3)}},
                                 why)) {
    return false;
  }

  // The copy items; the large content's rest goes into four of them.
  const char* const kCopyItems[] = {"Resources.rdb", "GUI3.rdb",     "GUI3Common.rdb",
                                    "Sound.zdb",     "CBCommon.zdb", "CBNav.zdb",
                                    "CBWeather.zdb", "CBMyOrv.zdb",  "CBTrafic.zdb",
                                    "CBSize1.zdb",   "CBSize2.zdb",  "CBSize4.zdb"};
  // The remaining 40 percent is split evenly over the four large items; the other eight get only
  // their marker text.
  const uint64_t copied = (extra - maps) / 4;
  // Seeds 200 to 211 go to the twelve copy items, and counting continues at 212 for the voices, so
  // copy items and voice data each get their own seed.
  uint32_t seed = 200;
  for (const char* item : kCopyItems) {
    const std::string name = item;
    const bool large = name == "Resources.rdb" || name == "Sound.zdb" || name == "CBNav.zdb" ||
                       name == "CBSize1.zdb";
    if (!WriteBlob(nuvexa + "/" + name, Text(name), large ? copied : 0, seed++, why)) return false;
  }

  // Voices, each with its test sample.
  for (const std::string& voice : o.voices) {
    // Every voice gets the plain sample, and HasSpeechVoice adds a second one for the seven voices
    // it names.
    std::vector<NamedData> entries = {{"TURNRIGHTMIDDLE.SND", SampleSound(false)},
                                      {"voice\\" + voice + ".dat", MapData(20000, seed++)}};
    if (HasSpeechVoice(voice)) entries.emplace_back("TURNRIGHTMIDDLE_TTS.SND", SampleSound(true));
    if (!formats::WritePackageFile(nuvexa + "/" + voice + ".zdb", entries, why)) return false;
  }

  // The system update and the demonstration data.
  if (!o.update_models.empty()) {
    formats::UpdateComponent system;
    system.name = "ORVSYSTEM";
    system.models = o.update_models;
    system.version = o.update_version;
    system.new_files = {{"orvnav.dll", Text("orvnav.dll, new")}};
    system.replaced_files = {{"gpsdrv.dll", Text("gpsdrv.dll, replacing the one in use")}};
    system.cab = Text("ORVSYSTEM.cab, installed by the cab installer");
    if (!formats::WriteUpdatePackage(kelbrin + "/update_rom.zdb", {system},
                                     Text("Pravex.exe, the replacement program"), why)) {
      return false;
    }
  }
  // The demo package follows the same rule; its version file text is built from the models and
  // version.
  if (!o.demo_models.empty() &&
      !formats::WriteDemoPackage(
          kelbrin + "/demo_flash.zdb", formats::VersionFileText(o.demo_models, o.demo_version),
          {{"routes\\demo.route", MapData(8000, 4)}, {"demo.txt", Text("demonstration")}}, why)) {
    return false;
  }
  return true;
}

}  // namespace samplecard
