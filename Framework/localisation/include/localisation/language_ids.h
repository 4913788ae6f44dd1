// Interface languages: their numbers, display names, the language files the
// installer ships and the choice from the system's language identifier.
#pragma once

#include <cstdint>
#include <span>

#include "core/string.h"

namespace fw {

enum LanguageId : int32_t {
  kLanguageNone = 0,
  kLanguageFrench = 1,
  kLanguageEnglish = 2,
  kLanguageGerman = 3,
  kLanguageSpanish = 4,
  kLanguageItalian = 5,
  kLanguageDutch = 6,
  kLanguagePortuguese = 7,
  kLanguageFlemish = 8,
  kLanguageNorwegian = 9,
  kLanguageSwedish = 10,
  kLanguageDanish = 11,
  kLanguageFinnish = 12,
  kLanguagePolish = 13,
  kLanguageCzech = 14,
  kLanguageUsEnglish = 15,
};

// The name of a language in itself, in the installer charset; empty for the
// languages without one of their own files.
CNarrowString LanguageDisplayName(int32_t id);

struct LanguageFile {
  int32_t id;
  const char* file_name;
};

// The language files the installer looks for, in the order it adds them.
std::span<const LanguageFile> ShippedLanguageFiles();

// The interface language for a Windows language identifier (primary language
// in bits 0-9, sublanguage in bits 10-15); English for anything unknown.
int32_t LanguageForSystemLanguage(uint32_t language_identifier);

// Where the system's default language identifier comes from: the device on
// the device, the locale on the desktop. A program installs its source at
// start-up, before languages are chosen.
using SystemLanguageSource = uint32_t (*)();
// Installs `source` (null: none) and returns the one it replaces.
SystemLanguageSource SetSystemLanguageSource(SystemLanguageSource source);

// The system's default language identifier: the installed source's, or US
// English (0x0409) when none is installed.
uint32_t SystemDefaultLanguageIdentifier();

}  // namespace fw
