// Pelquin's command line: arguments (the input cut at NUL bytes) joined and
// cut into switches, the mode and values read from them, the language
// switch's number and a locale name.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pelquin/command_line.h"
#include "pelquin/desktop_installer.h"
#include "pelquin/locale_language.h"
#include "pelquin/whole_number.h"

namespace {

// What a whole number must be: optional minus, digits, a value in 32 bits.
bool ReferenceNumber(std::string_view text, int32_t* value) {
  if (text.empty() || text[0] == '+') return false;
  const std::string_view digits = text[0] == '-' ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\0') {
      arguments.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }

  const pelquin::CCommandLine line(arguments);
  fw::CRef<pelquin::CDesktopInstaller> installer(new pelquin::CDesktopInstaller());
  installer->ReadSwitches(line);
  const pelquin::TaskSettings& settings = installer->Settings();
  if (line.Has("uninstall") != (settings.mode == pelquin::Mode::kUninstall)) std::abort();
  if (settings.mode != pelquin::Mode::kInstall &&
      (settings.patch_program || settings.patch_pois || settings.patch_maps ||
       !settings.data_path.IsEmpty())) {
    std::abort();
  }
  // Every name the switches hold is trimmed and not empty; values are trimmed.
  auto trimmed = [](std::string_view text) {
    return text.empty() ||
           (std::string_view(" \t\r").find(text.front()) == std::string_view::npos &&
            std::string_view(" \t\r").find(text.back()) == std::string_view::npos);
  };
  for (int i = 0; i < line.Switches().Count(); ++i) {
    const fw::CKeyValue& pair = line.Switches().At(i);
    if (pair.key.IsEmpty() || !trimmed(pair.key.View()) || !trimmed(pair.value.View()))
      std::abort();
  }

  const fw::CNarrowString value = line.Value("IHMLanguage");
  int32_t number = 0, expected = 0;
  const bool parsed = pelquin::ParseWholeNumber(value.View(), &number);
  if (parsed != ReferenceNumber(value.View(), &expected) || (parsed && number != expected))
    std::abort();

  const uint32_t identifier = pelquin::LanguageIdentifierOfLocale(bytes);
  if (identifier == 0 || identifier > 0xFFFF) std::abort();
  return 0;
}
