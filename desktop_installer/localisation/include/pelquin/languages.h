// The desktop installer's interface languages: its language files in the
// folder "resources" of the program folder, and the choice of the language
// at start-up.
#pragma once

#include <span>

#include "core/key_value_list.h"
#include "core/ref_object.h"
#include "core/string.h"
#include "localisation/language_ids.h"
#include "localisation/xml_language.h"

namespace pelquin {

// The language files, in the order they are added (English first).
std::span<const fw::LanguageFile> PelquinLanguageFiles();

// The switch that names the interface language as a decimal Windows language
// identifier.
inline constexpr char kLanguageSwitch[] = "IHMLanguage";

// The fixed message shown when no language can be used, in English.
inline constexpr char kNoLanguageText[] =
    "can not find any language file,\n please reinstall application.";
inline constexpr char kNoLanguageTitle[] = "No Language Files";

// Creates the language manager over program_folder + "resources", adds every
// language file that is there, and selects the interface language: the one
// the switch IHMLanguage names (mapped as the system's language would be),
// else the system's language (fw::SystemDefaultLanguageIdentifier), else
// English. Null when no language file is there or none of these loads; the
// caller then shows the fixed message. The manager is fw::CLanguageManager::
// Current() while the returned reference lives.
fw::CRef<fw::CXmlLanguage> StartLanguages(const fw::CNarrowString& program_folder,
                                          const fw::CKeyValueList& switches);

}  // namespace pelquin
