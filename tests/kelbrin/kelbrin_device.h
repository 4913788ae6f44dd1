// An emulated device with a sample card, for tests that run the installer as
// a user would (cedev run) and check what it did from outside: the device
// folder, registry.reg and device.log.
#pragma once

#include <string>
#include <vector>

#include "sample_card.h"

namespace kelbrin_test {

// The sample card of most tests: English voice, the GPS utility.
samplecard::Options DefaultCard();

class KelbrinDevice {
 public:
  // A new device of `profile` (cedev new) in a temporary folder, with the
  // sample card `card` in its "Storage Card" (card.out is filled in; an
  // empty card.rdb takes the build's Kelbrin.rdb for the profile's screen).
  KelbrinDevice(const std::string& profile, samplecard::Options card);
  // A copy of `other`'s whole folder.
  explicit KelbrinDevice(const KelbrinDevice& other);
  ~KelbrinDevice();
  KelbrinDevice& operator=(const KelbrinDevice&) = delete;

  // Runs '\Storage Card\Kelbrin\Kelbrin.exe' with `switches` through
  // cedev run, headless, with `environment` ("NAME=value ...") added. Returns
  // the host status: the program's low 8 bits, 124 when it did not end
  // within `seconds`, 128 + a signal after a crash.
  int Run(const std::string& switches, const std::string& environment = "", int seconds = 60) const;

  const std::string& folder() const { return folder_; }
  // Host paths below the device folder ("root/Windows", "cards/Storage Card").
  std::string Host(const std::string& relative) const { return folder_ + "/" + relative; }
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& data) const;
  std::string Log() const { return Read("device.log"); }
  std::string Registry() const { return Read("registry.reg"); }
  // Every file below `relative`, as paths relative to it, sorted.
  std::vector<std::string> Files(const std::string& relative) const;
  // Appends a line to a section of device.ini ("programs", "Nuvexa.exe = @navstub").
  void AddIniLine(const std::string& section, const std::string& line) const;

 private:
  std::string folder_;
};

// Unpacks the card's package `archive` (relative to the device folder) with
// the zdb tool into a temporary folder and returns its files and bytes.
std::vector<std::pair<std::string, std::string>> UnpackWithZdb(const KelbrinDevice& device,
                                                               const std::string& archive);

}  // namespace kelbrin_test
