// What a device is: the typed content of its device.ini.
//
//   [system]   oem, platform, version (major.minor), lcid, memory (64M, 512K,
//              or bytes), program_files, programs_menu
//   [display]  width, height
//   [cards]    card name = host folder (relative to the device folder, or
//              absolute)
//   [programs] program file name = host command ("@name" is the project's
//              own binary of that name; other words follow as arguments)
//   [volume]   card name = accept | refuse | the accepted control codes
//              (0x00070220, ...); a card without a line accepts every request
//   [externapi] receiver = the answer of the sample device library's
//              receiver probe (0 = none)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "platform/status.h"

namespace platform {

struct CardConfig {
  std::u16string name;
  std::string host_folder;  // absolute
};

struct ProgramConfig {
  std::u16string file_name;  // "Kelbrin.exe"
  std::string command;       // "@kelbrin"
};

struct VolumeConfig {
  std::u16string card;
  bool accept_all = true;
  std::vector<uint32_t> accepted;  // when not accept_all
};

struct DeviceConfig {
  std::u16string oem;
  std::u16string platform = u"WinCE";
  uint32_t version_major = 5;
  uint32_t version_minor = 0;
  uint32_t lcid = 0x0409;
  uint64_t memory = uint64_t{64} << 20;
  std::u16string program_files = u"\\Program Files";
  std::u16string programs_menu = u"\\Windows\\Start Menu\\Programs";
  int width = 480;
  int height = 272;
  std::vector<CardConfig> cards;
  std::vector<ProgramConfig> programs;
  std::vector<VolumeConfig> volumes;
  uint32_t receiver = 0;

  const CardConfig* FindCard(std::u16string_view name) const;
  const ProgramConfig* FindProgram(std::u16string_view file_name) const;
  // Whether the driver of `card`'s volume accepts control `code`.
  bool VolumeAccepts(std::u16string_view card, uint32_t code) const;
};

// Reads device.ini text. Relative card folders are taken against
// `device_folder`. Fails (kCorrupt, "line N: why") for a value of the wrong
// form or a line that is not INI.
Result<DeviceConfig> ParseDeviceConfig(std::string_view text, const std::string& device_folder);

// "64M", "512K", "1G", "4096" -> bytes; false for anything else.
bool ParseByteSize(std::string_view text, uint64_t* bytes);

}  // namespace platform
