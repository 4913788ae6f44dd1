// The interface texts: the available language files, the current language
// and the look-up of a text by key.
//
// One manager exists at a time and is reachable through Current() while it
// lives. Two variants read the files: CXmlLanguage (loose XML files in the
// installer's folder) and CDatabaseLanguage (string tables of the resource
// database). Texts come out in the installer charset. Used from the
// user-interface thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"

namespace fw {

// Encoding codes of the language files.
inline constexpr int kEncodingIso8859_1 = 0;
inline constexpr int kEncodingCp1252 = 1;
inline constexpr int kEncodingUtf8 = 2;
inline constexpr int kEncodingOther = 3;

// The code of an encoding name (exact, case-sensitive).
int EncodingCode(std::string_view name);

class CLanguageManager : public CRefObject {
 public:
  // The manager that exists, or null.
  static CLanguageManager* Current();

  // Appends (file name, id) unless the name is in the list already.
  void AddLanguageFile(const CNarrowString& file_name, int32_t id);
  // The ids of the available files, in the order they were added.
  std::vector<int32_t> AvailableIds() const;
  int32_t CurrentLanguage() const { return current_; }

  // Id 0 → false; the current id → true. Otherwise loads the first file with
  // that id; the id becomes current iff the load succeeds.
  bool SelectLanguage(int32_t id);

  // The text of `key`, or the missing-text marker "#error/" + display name
  // of the current language + "/" + key. While no language is current, the
  // system's language is tried first.
  CNarrowString Text(const CNarrowString& key);
  CNarrowString Text(const char* key) { return Text(CNarrowString(key)); }
  // True iff the current language has a non-empty text for `key`.
  bool HasText(const CNarrowString& key);

  // The text stored under `key`, converted to the installer charset; empty
  // with *missing set when the key is absent.
  virtual CNarrowString RawLookup(const CNarrowString& key, bool* missing) = 0;

 protected:
  CLanguageManager();
  ~CLanguageManager() override;

  // Reads the language file `file_name`; true iff its texts are now current.
  virtual bool Load(const CNarrowString& file_name) = 0;

 private:
  struct AvailableFile {
    CNarrowString name;
    int32_t id;
  };
  // The file of `id` loads and becomes current: true.
  bool LoadLanguage(int32_t id);
  void ChooseFromSystem();

  std::vector<AvailableFile> files_;
  int32_t current_ = 0;
};

}  // namespace fw
