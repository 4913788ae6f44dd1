// The navigation software's preferences: ten sections of fields, read from
// DEFAULT.BIN to preselect the language and keyboard, and written to
// PREFS.BIN with the wizard's answers (preferences_format.md).
//
// One CPreferences serves the process (Preferences()); it starts with every
// default and lives until DropPreferences(). Each section has a changed flag
// and listeners: a setter stores its value, marks the section changed and
// tells the listeners, unless its comment says otherwise. Loading marks
// nothing; saving clears every flag. Used from the user-interface thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"

namespace fw {

class CStream;
namespace prefs_sections {
struct AllFields;
}

// The fields of each section, with their defaults. Fields the installer does
// not touch belong to the navigation software and are carried unchanged.
struct PrefsSection0 {
  uint8_t flag = 1;
  int32_t value_a = 5;
  int32_t value_b = 2;
};
struct PrefsSection1 {
  CNarrowString text;
  uint8_t flag = 0;
};
struct PrefsSection2 {
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  int32_t unstored = 0;  // kept in memory only
};
struct PrefsSection3 {
  CNarrowString text1;
  CNarrowString text2;
  int32_t value = 0;
  uint8_t block[16] = {};
  uint8_t flag = 0;
  double factors[4] = {0.25, 0.2, 0.4, 0.76};
};
struct PrefsSection4 {
  uint8_t mode_flag = 0;
  uint8_t flag2 = 1;
  uint8_t flag3 = 1;
  uint8_t flag4 = 0;
  int32_t value1 = 1;
  int32_t value2 = 3;
  int32_t value3 = 1;
  CNarrowString code = "EUR";  // stored in 4 bytes padded with zeros
  int32_t value4 = 2;
  int32_t distance_unit = 0;
  uint8_t flag5 = 0;
  int32_t value5 = 0;
  int32_t value6 = 0;
};
struct PrefsSection5 {
  int32_t value = 1003;
  int32_t values[3] = {0, 0, 0};
};
struct PrefsVoiceSection {  // section 6
  uint8_t voice_guidance = 1;
  uint8_t flag2 = 0;
  uint8_t flag3 = 0;
  uint8_t flag4 = 0;
  int32_t levels[6] = {70, 100, 100, 100, 10, 40};  // levels[0]: volume in percent
  int32_t voice_language = 0;
};
struct PrefsTextPairsSection {  // section 7
  std::vector<std::pair<CNarrowString, CNarrowString>> pairs;
};
struct PrefsSection8 {
  uint8_t flag1 = 1;
  int32_t value = 1;
  uint8_t flags[4] = {1, 1, 1, 1};
};
struct PrefsGeneralSection {  // section 9
  uint8_t flag1 = 1;
  int32_t value1 = 0;
  uint8_t flag2 = 1;
  int32_t value2 = -1;
  int32_t value3 = 1;
  uint8_t flag3 = 1;
  int32_t interface_language = 2;
  int32_t keyboard_layout = 0;
  std::vector<int32_t> items;
  int32_t values[5] = {0, 1, 2, 4, 3};
  uint8_t flag4 = 1;
  int32_t value4 = 1;
  int32_t value5 = 8;
  int32_t value6 = 20;
  int32_t time_format = 0;
  uint8_t unstored = 0;  // kept in memory only
};

// A section: its fields, its changed flag and its listeners.
template <typename Fields>
class TPrefsSection {
 public:
  const Fields& Get() const { return fields_; }
  bool Changed() const { return changed_; }
  // Called after each marked change. The installer registers none.
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  friend class CPreferences;
  // Applies `change` to the fields; marks the section and tells the
  // listeners when `mark` is set.
  template <typename Change>
  void Set(Change change, bool mark = true) {
    change(fields_);
    if (!mark) return;
    changed_ = true;
    for (const auto& listener : listeners_) listener();
  }

  Fields fields_;
  bool changed_ = false;
  std::vector<std::function<void()>> listeners_;
};

class CPreferences : public CRefObject {
 public:
  CPreferences() = default;

  TPrefsSection<PrefsSection0> section0;
  TPrefsSection<PrefsSection1> section1;
  TPrefsSection<PrefsSection2> section2;
  TPrefsSection<PrefsSection3> section3;
  TPrefsSection<PrefsSection4> section4;
  TPrefsSection<PrefsSection5> section5;
  TPrefsSection<PrefsVoiceSection> voice;
  TPrefsSection<PrefsTextPairsSection> text_pairs;
  TPrefsSection<PrefsSection8> section8;
  TPrefsSection<PrefsGeneralSection> general;

  // The setters the installer uses.
  void SetValuesAB(int32_t a, int32_t b);
  void SetText2(const CNarrowString& text);  // section 3
  void SetDistanceUnit(int32_t unit);
  void SetModeFlag(uint8_t flag);
  void SetVoiceGuidance(uint8_t flag);  // does not mark the section
  void SetVolumePercent(int32_t percent);
  void SetVoiceLanguage(int32_t language);
  // Language 1 also clears section 9's flag 4.
  void SetInterfaceLanguage(int32_t language);
  void SetKeyboardLayout(int32_t layout);
  void SetTimeFormat(int32_t format);  // does not mark the section

  bool AnyChanged() const;

  // Reads `path`. Ok when the file exists as a file, holds version 112 and
  // all ten sections read; the values then replace the current ones.
  // Otherwise nothing changes: kNotFound (no file), kUnsupported (another
  // version), kCorrupt with the offset (cut short or a count that does not
  // fit), or the file system's failure.
  platform::Status Load(const CNarrowString& path);
  // Reads a whole file's bytes held in memory, as Load does.
  platform::Status LoadBytes(const uint8_t* data, size_t size, const CNarrowString& name);

  // Writes the file when `force` is set or any section changed, through a
  // temporary file that replaces `path` only once complete; clears every
  // changed flag after a good write. *wrote says whether the file was
  // written; a failure leaves `path` as it was and the flags set.
  platform::Status Save(const CNarrowString& path, bool force, bool* wrote);
  // The bytes Save writes.
  std::vector<uint8_t> Encode() const;

 protected:
  ~CPreferences() override = default;

 private:
  void ClearChanged();
  prefs_sections::AllFields CurrentFields() const;
  platform::Status ReadFrom(CStream& stream, const CNarrowString& name);
};

// The process-wide preferences, made with every default on first use.
CRef<CPreferences> Preferences();
// Drops the process's reference (the install engine's end); the next
// Preferences() starts from the defaults again.
void DropPreferences();

}  // namespace fw
