// The wizard's answers: integers under the numeric keys 1-34, kept as
// decimal text in a key/value list. The install engine owns the store and
// fills its defaults; every screen reads it when built and writes it when it
// closes.
#pragma once

#include <cstdint>

#include "core/key_value_list.h"
#include "core/ref_object.h"

namespace fw {

// The keys and what they hold.
enum WizardKey : int32_t {
  kKeyResult = 1,         // result of the last screen (WizardResult)
  kKeyLanguage = 2,       // interface language identifier
  kKeyVoiceLanguage = 3,  // voice language identifier, kSpeechBit for text-to-speech
  kKeyVoiceGuidance = 4,  // 0 first radio button, 1 second
  kKeyVolume = 5,         // device volume units 0-65535
  kKeyDistanceUnit = 6,   // 0 first radio button, 1 second
  kKeyMode = 7,           // 0 first radio button, 1 second
  kKeyUnused8 = 8,
  kKeyFirstVoicePackage = 9,  // 9-23: voice package present on the card
  kKeyLastVoicePackage = 23,
  kKeyHour = 24,
  kKeyMinute = 25,
  kKeyFirstSpeechVoice = 26,  // 26-31: text-to-speech voices available
  kKeyLastSpeechVoice = 31,
  kKeyKeyboard = 32,
  kKeyTimeFormat = 33,  // 0 24-hour, 1 12-hour
  kKeyUnused34 = 34,
};

// What a screen leaves in key 1.
enum WizardResult : int32_t {
  kResultPrevious = 0,
  kResultCancel = 1,  // also: the screen ended without a button
  kResultNext = 2,
  kResultConfirm = 3,
};

// Set in a voice language identifier: the text-to-speech variant.
inline constexpr int32_t kSpeechBit = 0x02000000;

// One voice language: its identifier, package file on the card and the key
// that says whether the package is there.
struct VoicePackage {
  int32_t id;
  const char* file;
  int32_t presence_key;
};
// The fifteen voice languages, identifiers 1-15 in order.
const VoicePackage* VoicePackages();
inline constexpr int kVoicePackageCount = 15;
// The package of identifier `id` (bits 0-23 of a key 3 value), or null
// outside 1-15.
const VoicePackage* VoicePackageById(int32_t id);

class CWizardSettings : public CRefObject {
 public:
  CWizardSettings();

  // 0 for a missing or non-numeric key.
  int32_t Get(int32_t key) const;
  // Replaces the pair of `key`.
  void Set(int32_t key, int32_t value);
  bool Has(int32_t key) const;

  const CKeyValueList& Pairs() const { return *pairs_; }

 protected:
  ~CWizardSettings() override = default;

 private:
  CRef<CKeyValueList> pairs_;
};

}  // namespace fw
