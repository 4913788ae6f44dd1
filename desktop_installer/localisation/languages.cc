/*
 * Lists the interface language files and starts the language manager. Files present in the
 * resources folder are added in table order. The language is then chosen from the switch, else the
 * system language, else English, and null is returned when nothing can be selected.
 */
#include "pelquin/languages.h"

#include "pelquin/whole_number.h"
#include "storage/file_operations.h"

namespace pelquin {

namespace {

// Rows are added in this order, so English comes first. The ids are fw language ids, not Windows
// identifiers.
constexpr fw::LanguageFile kLanguageFiles[] = {
    {fw::kLanguageEnglish, "pelquin_english.xml"},
    {fw::kLanguageFrench, "pelquin_french.xml"},
    {fw::kLanguageGerman, "pelquin_german.xml"},
    {fw::kLanguageItalian, "pelquin_italian.xml"},
    {fw::kLanguageSpanish, "pelquin_spanish.xml"},
    {fw::kLanguageDutch, "pelquin_dutch.xml"},
    {fw::kLanguagePortuguese, "pelquin_portugues.xml"},
    {fw::kLanguagePolish, "pelquin_polish.xml"},
    {fw::kLanguageCzech, "pelquin_czech.xml"},
};

}  // namespace

std::span<const fw::LanguageFile> PelquinLanguageFiles() { return kLanguageFiles; }

fw::CRef<fw::CXmlLanguage> StartLanguages(const fw::CNarrowString& program_folder,
                                          const fw::CKeyValueList& switches) {
  const fw::CNarrowString folder = program_folder + "resources";
  fw::CRef<fw::CXmlLanguage> languages(new fw::CXmlLanguage(folder));
  bool any = false;
  for (const fw::LanguageFile& file : kLanguageFiles) {
    // A folder that has a file's name fails IsFile and is skipped.
    if (!fw::IsFile(folder + "\\" + file.file_name)) continue;
    languages->AddLanguageFile(file.file_name, file.id);
    any = true;
  }
  // Without any file there is nothing to select, so no manager is returned.
  if (!any) return nullptr;

  int32_t identifier = 0;
  const bool named = switches.HasKey(kLanguageSwitch) &&
                     ParseWholeNumber(switches.GetText(kLanguageSwitch).View(), &identifier);
  // If the switch's language has no file, or its file fails to load, the system language is tried.
  // For example, 1033 with a French system gives French.
  if (!named || !languages->SelectLanguage(
                    fw::LanguageForSystemLanguage(static_cast<uint32_t>(identifier)))) {
    languages->SelectLanguage(fw::LanguageForSystemLanguage(fw::SystemDefaultLanguageIdentifier()));
  }
  // If neither the switch nor the system gave a language, English is the last choice.
  if (languages->CurrentLanguage() == fw::kLanguageNone)
    languages->SelectLanguage(fw::kLanguageEnglish);
  // An English file that is missing or does not load leaves no language selected.
  if (languages->CurrentLanguage() == fw::kLanguageNone) return nullptr;
  return languages;
}

}  // namespace pelquin
