/*
 * Base of the language managers: it keeps file names with their language ids, loads one file
 * through the subclass's Load, and answers lookups through its RawLookup. Only one manager is
 * reachable through Current() at a time; the constructor registers it and the destructor clears
 * it. A lookup made before any language is loaded first picks one from the system language.
 */
#include "localisation/language_manager.h"

#include <cassert>

#include "localisation/language_ids.h"

namespace fw {
namespace {

CLanguageManager* g_current = nullptr;

}  // namespace

int EncodingCode(std::string_view name) {
  if (name == "WINDOWS-1252" || name == "CP1252") return kEncodingCp1252;
  if (name == "ISO-8859-1") return kEncodingIso8859_1;
  if (name == "UTF-8") return kEncodingUtf8;
  return kEncodingOther;
}

CLanguageManager* CLanguageManager::Current() { return g_current; }

CLanguageManager::CLanguageManager() {
  assert(g_current == nullptr && "one language manager at a time");
  g_current = this;
}

CLanguageManager::~CLanguageManager() {
  if (g_current == this) g_current = nullptr;
}

void CLanguageManager::AddLanguageFile(const CNarrowString& file_name, int32_t id) {
  for (const AvailableFile& f : files_) {
    // A name already listed keeps its first id, and repeats are ignored.
    if (f.name == file_name) return;
  }
  files_.push_back({file_name, id});
}

std::vector<int32_t> CLanguageManager::AvailableIds() const {
  std::vector<int32_t> ids;
  ids.reserve(files_.size());
  for (const AvailableFile& f : files_) ids.push_back(f.id);
  return ids;
}

bool CLanguageManager::LoadLanguage(int32_t id) {
  for (const AvailableFile& f : files_) {
    if (f.id != id) continue;
    // Only the first file with this id is tried. On failure, current_ keeps its old value.
    if (!Load(f.name)) return false;
    current_ = id;
    return true;
  }
  return false;
}

bool CLanguageManager::SelectLanguage(int32_t id) {
  if (id == kLanguageNone) return false;
  // The current language is not read again, even if its file has changed.
  if (id == current_) return true;
  return LoadLanguage(id);
}

void CLanguageManager::ChooseFromSystem() {
  // The result is dropped. On failure current_ stays kLanguageNone, so the next Text or HasText
  // tries again.
  LoadLanguage(LanguageForSystemLanguage(SystemDefaultLanguageIdentifier()));
}

CNarrowString CLanguageManager::Text(const CNarrowString& key) {
  if (current_ == kLanguageNone) ChooseFromSystem();
  bool missing = false;
  CNarrowString text = RawLookup(key, &missing);
  if (!missing) return text;
  // A missing key gives "#error/<display name>/<key>", such as "#error/English/X". With no
  // language loaded, the name part is empty.
  CNarrowString marker("#error/");
  marker += LanguageDisplayName(current_);
  marker += '/';
  marker += key;
  return marker;
}

bool CLanguageManager::HasText(const CNarrowString& key) {
  if (current_ == kLanguageNone) ChooseFromSystem();
  bool missing = false;
  return !RawLookup(key, &missing).IsEmpty() && !missing;
}

}  // namespace fw
