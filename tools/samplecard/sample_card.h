// A product card made from our own content, for the demo, the end-to-end
// tests and the benchmarks:
//
//   Kelbrin\Kelbrin.exe, Kelbrin.rdb        the installer and its texts and skin
//   Kelbrin\PNDUserSplashScreen.bmp         boot splash pictures (320x240, 480x272)
//   Kelbrin\UnitK3_UserSplashScreen.bmp
//   Kelbrin\update_rom.zdb                  optional: a system update
//   Kelbrin\demo_flash.zdb                  optional: demonstration data
//   Nuvexa\Common.zdb, Pocket.zdb           packages unpacked into the program folder
//   Nuvexa\RondelPocket.zdb                 optional: the GPS utility's package
//   Nuvexa\Resources.rdb, GUI3.rdb, ...     the copy items
//   Nuvexa\EN.zdb, FR.zdb, ...              voice packages with a test sample
//
// The content is made from a fixed seed: two cards made with the same
// options are equal byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace samplecard {

struct Options {
  std::string out;                           // the card's host folder
  std::string screen = "480x272";            // which Kelbrin.rdb (content/<screen>/)
  std::string rdb;                           // Kelbrin.rdb to use; empty: the build's for `screen`
  std::vector<std::string> voices = {"EN"};  // package names: EN, FR, GE, ..., EN_US
  bool rondel = false;                       // RondelPocket.zdb
  std::string update_models;                 // models of the update's component; empty: no update
  int64_t update_version = 1;
  std::string demo_models;  // models of the demonstration data; empty: none
  int64_t demo_version = 1;
  uint64_t size_mib = 0;         // content added to the maps and the copy items
  int32_t default_language = 0;  // a DEFAULT.BIN in Common.zdb; 0: none
  int32_t default_keyboard = 0;
};

// The voice package names, in the order of their identifiers 1-15.
const std::vector<std::string>& VoiceNames();

// Writes the card. False with the reason in `why`.
bool MakeSampleCard(const Options& options, std::string* why);

// The test sample of a voice package: a voice sample file (coding 0, 16-bit
// samples) of a short tone, higher for the speech-synthesis variant.
std::string SampleSound(bool speech);
// A 24-bit BMP picture of width x height.
std::string SplashPicture(int width, int height);

}  // namespace samplecard
