// device.ini: the INI reader and the typed configuration on any text, and the
// editor's output read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const platform::Result<platform::DeviceConfig> config =
      platform::ParseDeviceConfig(text, "/device");
  // Any text may be refused, but only as corrupt.
  if (!config.ok() && config.status().code() != platform::StatusCode::kCorrupt) abort();
  platform::IniFile ini;
  // Text the INI reader refuses ends the run, because the edits below need a parsed file.
  if (!ini.Parse(text).ok()) return 0;
  for (const platform::IniFile::Entry& e : ini.entries()) ini.Get(e.section, e.key);
  ini.Set("cards", "Fuzz Card", "cards/Fuzz Card");
  ini.Remove("cards", "Storage Card");
  platform::IniFile again;
  // After one key is set and another removed, the written text must parse again and still hold the
  // value set.
  if (!again.Parse(ini.Text()).ok()) abort();
  const std::string* value = again.Get("cards", "Fuzz Card");
  if (value == nullptr || *value != "cards/Fuzz Card") abort();
  return 0;
}
