/*
 * Checks that settings read 0 when missing and are replaced on write, and that voice packages are
 * found by identifier.
 */
#include "wizard/wizard_settings.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(WizardSettings, MissingKeysReadAsZeroAndWritesReplace) {
  CRef<CWizardSettings> settings(new CWizardSettings());
  EXPECT_EQ(settings->Get(kKeyVolume), 0);
  EXPECT_FALSE(settings->Has(kKeyVolume));
  settings->Set(kKeyVolume, 52428);
  // The second write replaces the first, so two distinct keys leave two pairs.
  settings->Set(kKeyVolume, 100);
  settings->Set(kKeyVoiceLanguage, kSpeechBit | 2);
  EXPECT_EQ(settings->Get(kKeyVolume), 100);
  // kSpeechBit | 2 keeps both the bit and the identifier: 0x02000000 + 2.
  EXPECT_EQ(settings->Get(kKeyVoiceLanguage), 0x02000002);
  EXPECT_EQ(settings->Pairs().Count(), 2);
}

TEST(WizardSettings, VoicePackagesFollowTheirIdentifiers) {
  EXPECT_STREQ(VoicePackageById(2)->file, "EN.zdb");
  EXPECT_EQ(VoicePackageById(2)->presence_key, 10);
  EXPECT_STREQ(VoicePackageById(15)->file, "EN_US.zdb");
  EXPECT_EQ(VoicePackageById(6)->presence_key, 9);
  EXPECT_EQ(VoicePackageById(0), nullptr);
  EXPECT_EQ(VoicePackageById(16), nullptr);
  // Each identifier from 1 to 15 finds the entry that holds that identifier.
  for (int id = 1; id <= kVoicePackageCount; ++id) EXPECT_EQ(VoicePackageById(id)->id, id);
}

}  // namespace
}  // namespace fw
