/*
 * Maps language ids to display names and shipped file names, and turns a system language
 * identifier into a language id. The identifier comes from a function installed with
 * SetSystemLanguageSource and held in an atomic pointer. Without a source, the US English
 * identifier is used, so lookups work before any source is set.
 */
#include "localisation/language_ids.h"

#include <atomic>

namespace fw {
namespace {

constexpr LanguageFile kShippedFiles[] = {
    {kLanguageEnglish, "klb_english.xml"},      {kLanguageFrench, "klb_french.xml"},
    {kLanguageGerman, "klb_german.xml"},        {kLanguageItalian, "klb_italian.xml"},
    {kLanguageSpanish, "klb_spanish.xml"},      {kLanguageDutch, "klb_dutch.xml"},
    {kLanguageCzech, "klb_czech.xml"},          {kLanguagePolish, "klb_polish.xml"},
    {kLanguagePortuguese, "klb_portugues.xml"},
};

constexpr uint32_t kUsEnglishIdentifier = 0x0409;

}  // namespace

// Gives the name shown for a language in its own spelling. Ids without a case here, such as
// Flemish or kLanguageNone, get an empty string.
CNarrowString LanguageDisplayName(int32_t id) {
  switch (id) {
    case kLanguageFrench:
      return "Fran\347ais";
    case kLanguageEnglish:
      return "English";
    case kLanguageGerman:
      return "Deutsch";
    case kLanguageSpanish:
      return "Espa\xF1ol";
    case kLanguageItalian:
      return "Italiano";
    case kLanguageDutch:
      return "Nederlands";
    case kLanguagePortuguese:
      return "Portugu\xEAs";
    case kLanguagePolish:
      return "Polski";
    case kLanguageCzech:
      return "Cesky";
    default:
      return {};
  }
}

std::span<const LanguageFile> ShippedLanguageFiles() { return kShippedFiles; }

int32_t LanguageForSystemLanguage(uint32_t language_identifier) {
  // The low 10 bits hold the primary language and the next 6 bits the sublanguage. For example,
  // 0x0813 gives primary 0x13 = 19 and sublanguage 2, which is Flemish, while 0x0413 gives
  // sublanguage 1, which is Dutch.
  const uint32_t primary = language_identifier & 0x3FF;
  const uint32_t sublanguage = (language_identifier >> 10) & 0x3F;
  switch (primary) {
    case 5:
      return kLanguageCzech;
    case 6:
      return kLanguageDanish;
    case 7:
      return kLanguageGerman;
    case 9:
      return sublanguage == 1 ? kLanguageUsEnglish : kLanguageEnglish;
    case 10:
      return kLanguageSpanish;
    case 11:
      return kLanguageFinnish;
    case 12:
      return kLanguageFrench;
    case 16:
      return kLanguageItalian;
    case 19:
      return sublanguage == 2 ? kLanguageFlemish : kLanguageDutch;
    case 20:
      return kLanguageNorwegian;
    case 21:
      return kLanguagePolish;
    case 22:
      return kLanguagePortuguese;
    case 29:
      return kLanguageSwedish;
    // Unlisted primaries, including 0 and 17, fall back to English.
    default:
      return kLanguageEnglish;
  }
}

namespace {
std::atomic<SystemLanguageSource> system_language_source{nullptr};
}  // namespace

// Swaps the source atomically and returns the previous one so a caller can restore it; passing
// nullptr brings back the fallback identifier.
SystemLanguageSource SetSystemLanguageSource(SystemLanguageSource source) {
  return system_language_source.exchange(source);
}

uint32_t SystemDefaultLanguageIdentifier() {
  const SystemLanguageSource source = system_language_source.load();
  return source ? source() : kUsEnglishIdentifier;
}

}  // namespace fw
