// The desktop's default language, from the locale, as a Windows language
// identifier (primary language in bits 0-9, sublanguage in bits 10-15): the
// system language source of the desktop installer.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelquin {

inline constexpr uint32_t kUsEnglishIdentifier = 0x0409;

// The identifier of a locale name such as "fr_FR.UTF-8", "nl_BE@euro" or
// "de": the language (and the territory, where it selects a sublanguage).
// "C", "POSIX", an empty name and unknown languages give 0x0409.
uint32_t LanguageIdentifierOfLocale(std::string_view locale);

// The identifier of the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty; 0x0409 when none is. Install with fw::SetSystemLanguageSource.
uint32_t DesktopSystemLanguage();

}  // namespace pelquin
