/*
 * Turns the text of a device INI file into a typed DeviceConfig and answers lookups on it.
 * ParseDeviceConfig has IniFile split the text into entries, then dispatches each one by section
 * and key to small parsers. These handle unsigned numbers (decimal or 0x hex), byte sizes with
 * K/M/G suffixes and per-card volume answers. The first bad value fails the whole parse with a
 * kCorrupt status naming its line, while unknown sections and keys are skipped. FindCard,
 * FindProgram and VolumeAccepts then search the parsed lists with EqualsIgnoreCase, and the first
 * match wins.
 */
#include "platform/device_config.h"

#include <charconv>

#include "platform/unicode.h"

namespace platform {
namespace {

// Accepts only a complete number: "0x1F" gives 31, while "", "0x", "12 " and "-1" fail because
// from_chars must consume every character and takes no sign for unsigned types.
bool ParseUnsigned(std::string_view text, uint64_t* value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool Parse32(std::string_view text, uint32_t* value) {
  uint64_t v = 0;
  // Values above 32 bits are rejected rather than truncated.
  if (!ParseUnsigned(text, &v) || v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Takes either a whole-card word or a comma list; "0x70220, 0x1" gives accepted codes 0x70220 and
// 1 with accept_all false. An empty value gives an empty list that accepts nothing, a trailing
// comma is tolerated, and an empty item before another one fails.
bool ParseVolume(std::string_view text, VolumeConfig* volume) {
  if (SameName(text, "accept")) return volume->accept_all = true, true;
  if (SameName(text, "refuse")) return volume->accept_all = false, true;
  volume->accept_all = false;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    uint32_t code = 0;
    if (!Parse32(item, &code)) return false;
    volume->accepted.push_back(code);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

}  // namespace

bool ParseByteSize(std::string_view text, uint64_t* bytes) {
  uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        unit = uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        unit = uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        unit = uint64_t{1} << 30;
        break;
      default:
        break;
    }
    // Only a recognised suffix is removed, so "12X" reaches ParseUnsigned intact and fails, and
    // "M" leaves an empty string that fails.
    if (unit != 1) text.remove_suffix(1);
  }
  uint64_t value = 0;
  // Comparing against UINT64_MAX / unit before multiplying rejects any value whose scaled size
  // would wrap past 64 bits.
  if (!ParseUnsigned(text, &value) || value > UINT64_MAX / unit) return false;
  *bytes = value * unit;
  return true;
}

const CardConfig* DeviceConfig::FindCard(std::u16string_view name) const {
  for (const CardConfig& card : cards) {
    if (EqualsIgnoreCase(card.name, name)) return &card;
  }
  return nullptr;
}

const ProgramConfig* DeviceConfig::FindProgram(std::u16string_view file_name) const {
  for (const ProgramConfig& program : programs) {
    if (EqualsIgnoreCase(program.file_name, file_name)) return &program;
  }
  return nullptr;
}

// Only the first volume entry for the card decides, so later duplicates are never consulted; a
// card with no entry accepts every code.
bool DeviceConfig::VolumeAccepts(std::u16string_view card, uint32_t code) const {
  for (const VolumeConfig& volume : volumes) {
    if (!EqualsIgnoreCase(volume.card, card)) continue;
    if (volume.accept_all) return true;
    for (uint32_t accepted : volume.accepted) {
      if (accepted == code) return true;
    }
    return false;
  }
  return true;
}

Result<DeviceConfig> ParseDeviceConfig(std::string_view text, const std::string& device_folder) {
  IniFile ini;
  if (Status parsed = ini.Parse(text); !parsed.ok()) return parsed;
  DeviceConfig result;
  // config aliases result, which is returned whole once every entry has been read.
  DeviceConfig* config = &result;
  for (const IniFile::Entry& e : ini.entries()) {
    const std::string_view v = e.value;
    auto bad = [&](const char* what) {
      return Status(StatusCode::kCorrupt,
                    "line " + std::to_string(e.line) + ": bad " + what + " \"" + e.value + "\"");
    };
    if (SameName(e.section, "system")) {
      if (SameName(e.key, "oem")) {
        config->oem = Utf8ToUtf16(v);
      } else if (SameName(e.key, "platform")) {
        config->platform = Utf8ToUtf16(v);
      } else if (SameName(e.key, "version")) {
        // Version text is MAJOR or MAJOR.MINOR; "4" leaves minor at 0, while "4." fails because
        // the empty minor does not parse.
        const size_t dot = v.find('.');
        if (!Parse32(v.substr(0, dot), &config->version_major)) return bad("version");
        config->version_minor = 0;
        if (dot != std::string_view::npos && !Parse32(v.substr(dot + 1), &config->version_minor)) {
          return bad("version");
        }
      } else if (SameName(e.key, "lcid")) {
        // Numbers that parse but exceed 0xFFFF are refused as well.
        if (!Parse32(v, &config->lcid) || config->lcid > 0xFFFF) return bad("lcid");
      } else if (SameName(e.key, "memory")) {
        if (!ParseByteSize(v, &config->memory)) return bad("memory size");
      } else if (SameName(e.key, "program_files")) {
        config->program_files = Utf8ToUtf16(v);
      } else if (SameName(e.key, "programs_menu")) {
        config->programs_menu = Utf8ToUtf16(v);
      }
    } else if (SameName(e.section, "display")) {
      uint32_t n = 0;
      const bool width = SameName(e.key, "width");
      // Other display keys are skipped, and width and height must lie between 1 and 8192.
      if (!width && !SameName(e.key, "height")) continue;
      if (!Parse32(v, &n) || n == 0 || n > 8192) return bad(width ? "width" : "height");
      (width ? config->width : config->height) = static_cast<int>(n);
    } else if (SameName(e.section, "cards")) {
      if (v.empty()) return bad("card folder");
      // A value starting with / is used as a host path, and any other is joined to device_folder,
      // so "cards/Storage Card" under "/dev1" becomes "/dev1/cards/Storage Card".
      const std::string folder = v.front() == '/' ? std::string(v) : device_folder + "/" + e.value;
      config->cards.push_back({Utf8ToUtf16(e.key), folder});
    } else if (SameName(e.section, "programs")) {
      if (v.empty()) return bad("program command");
      config->programs.push_back({Utf8ToUtf16(e.key), e.value});
    } else if (SameName(e.section, "volume")) {
      VolumeConfig volume;
      volume.card = Utf8ToUtf16(e.key);
      if (!ParseVolume(v, &volume)) return bad("volume answer");
      config->volumes.push_back(std::move(volume));
    } else if (SameName(e.section, "externapi")) {
      // Other externapi keys are ignored.
      if (SameName(e.key, "receiver") && !Parse32(v, &config->receiver)) return bad("receiver");
    }
  }
  return result;
}

}  // namespace platform
