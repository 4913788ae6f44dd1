/*
 * Tests VoiceChoice over a vector the test owns: toggling a voice appends it or removes it, Next
 * is enabled only while some voice is chosen, and the default-voice line names the first chosen
 * voice in the interface language.
 */
#include "pelquin/voice_choice.h"

#include <gtest/gtest.h>

#include "interface_texts.h"
#include "pelquin/form_texts.h"

namespace pelquin {
namespace {

TEST(VoiceChoice, TogglingAddsAtTheEndOrRemoves) {
  std::vector<int32_t> chosen;
  VoiceChoice choice(chosen);
  EXPECT_FALSE(choice.NextEnabled());
  // Trace: 1, 3 and 2 are appended, 3 is removed, 15 is appended and 1 is removed, which leaves
  // {2, 15} in the order they were picked.
  for (int32_t voice : {1, 3, 2, 3, 15, 1}) choice.Toggle(voice);
  EXPECT_EQ(chosen, (std::vector<int32_t>{2, 15}));
  EXPECT_TRUE(choice.NextEnabled());
  EXPECT_TRUE(choice.IsChosen(15));
  EXPECT_FALSE(choice.IsChosen(3));
}

TEST(VoiceChoice, TheDefaultVoiceLineNamesTheFirstChoiceAndEmptiesWithTheList) {
  testing::AssetLanguage english;
  std::vector<int32_t> chosen;
  VoiceChoice choice(chosen);
  choice.Toggle(1);  // French, as the form opens
  EXPECT_EQ(InstallerTextToUtf8(choice.DefaultVoiceLine(*english)),
            "Default voice:\u00A0Fran\u00E7ais");
  choice.Toggle(1);  // unticked: no voice left
  EXPECT_FALSE(choice.NextEnabled());
  EXPECT_EQ(choice.DefaultVoiceLine(*english), fw::CNarrowString());
  // After 3 then 2 the list is {3, 2}, so 3 (Deutsch) heads it; removing 3 leaves {2}, which is
  // English.
  choice.Toggle(3);
  choice.Toggle(2);
  EXPECT_EQ(InstallerTextToUtf8(choice.DefaultVoiceLine(*english)), "Default voice:\u00A0Deutsch");
  choice.Toggle(3);
  EXPECT_EQ(InstallerTextToUtf8(choice.DefaultVoiceLine(*english)), "Default voice:\u00A0English");
}

}  // namespace
}  // namespace pelquin
