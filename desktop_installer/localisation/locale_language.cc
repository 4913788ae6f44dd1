/*
 * Maps POSIX locale names to Windows language identifiers through a lookup table, and reads the
 * desktop's locale from LC_ALL, LC_MESSAGES and LANG in that order. The name is split into
 * language and territory, both are normalised in case, and the first table row whose language
 * matches and whose territory matches or is null gives the identifier.
 */
#include "pelquin/locale_language.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace pelquin {

namespace {

// A null territory marks the row that any other territory of that language falls back to.
struct LocaleIdentifier {
  const char* language;   // ISO 639 code, lower case
  const char* territory;  // ISO 3166 code; null: the language's default
  uint32_t identifier;
};

// Territories come before their language's default row.
constexpr LocaleIdentifier kLocales[] = {
    {"cs", nullptr, 0x0405}, {"da", nullptr, 0x0406}, {"de", "CH", 0x0807},
    {"de", "AT", 0x0C07},    {"de", "LU", 0x1007},    {"de", "LI", 0x1407},
    {"de", nullptr, 0x0407}, {"el", nullptr, 0x0408}, {"en", "GB", 0x0809},
    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},    {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809},    {"en", "ZA", 0x1C09},    {"en", nullptr, 0x0409},
    {"es", "MX", 0x080A},    {"es", nullptr, 0x0C0A}, {"fi", nullptr, 0x040B},
    {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C},    {"fr", nullptr, 0x040C}, {"hu", nullptr, 0x040E},
    {"it", "CH", 0x0810},    {"it", nullptr, 0x0410}, {"ja", nullptr, 0x0411},
    {"ko", nullptr, 0x0412}, {"nl", "BE", 0x0813},    {"nl", nullptr, 0x0413},
    {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414}, {"nn", nullptr, 0x0814},
    {"pl", nullptr, 0x0415}, {"pt", "PT", 0x0816},    {"pt", nullptr, 0x0416},
    {"ro", nullptr, 0x0418}, {"ru", nullptr, 0x0419}, {"sk", nullptr, 0x041B},
    {"sv", "FI", 0x081D},    {"sv", nullptr, 0x041D}, {"tr", nullptr, 0x041F},
    {"zh", "TW", 0x0404},    {"zh", "HK", 0x0C04},    {"zh", nullptr, 0x0804},
};

}  // namespace

uint32_t LanguageIdentifierOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // The name is cut at the first '.' or '@'. For example, "de_AT@euro" becomes "de_AT", which
  // gives language "de", territory "AT" and 0x0C07.
  const size_t underscore = name.find('_');
  std::string language(name.substr(0, underscore));
  // Language is lower-cased and territory upper-cased, so "FR_fr.utf8" matches the row "fr" with
  // no listed territory.
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Without an underscore the territory is empty. "_FR" gives an empty language, which matches no
  // row.
  std::string territory(underscore == std::string_view::npos ? std::string_view()
                                                             : name.substr(underscore + 1));
  for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // The first match wins, so a territory row must come before its language's null row. An unlisted
  // territory such as "fr_XX" lands on that null row (0x040C). The language is compared whole, so
  // "fra" does not match "fr".
  for (const LocaleIdentifier& row : kLocales) {
    if (language != row.language) continue;
    if (row.territory == nullptr || territory == row.territory) return row.identifier;
  }
  // "C", "POSIX", "" and unknown languages all end here.
  return kUsEnglishIdentifier;
}

uint32_t DesktopSystemLanguage() {
  // An empty variable counts as unset. A set value such as "C" stops the search even when a later
  // variable names a language.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return LanguageIdentifierOfLocale(value);
  }
  return kUsEnglishIdentifier;
}

}  // namespace pelquin
