/*
 * Checks the page tables through their public functions: each page is found again by its own id;
 * the required language keys include condition, list, voice and error keys, with no repeats and no
 * clock keys; and the required skin elements leave out the cancel button but keep next.
 */
#include "pages/wizard_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fw {
namespace {

bool Contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(WizardPages, EveryPageIsFoundByItsId) {
  for (const WizardPage& page : WizardPages()) EXPECT_EQ(&Page(page.id), &page) << page.name;
}

TEST(WizardPages, RequiredKeysCoverConditionsListsVoicesAndErrors) {
  const std::vector<std::string> keys = RequiredLanguageKeys();
  for (const char* key :
       {"applicationName", "KLB_UP_PANEL_TEXT_STRING", "KLB_TIME_FORMAT_TEXT",
        "KLB_HOUR_TEXT_STRING", "IHM_Settings_Keyboard_Qwerty", "KLB_VOCAL_LANGUAGE_9",
        "KLB_VOCAL_LANGUAGE_31", "txtException_UnknownError", "KLB_VOCAL_RADIO_BUTTON2_STRING"}) {
    EXPECT_TRUE(Contains(keys, key)) << key;
  }
  // Presence keys 24 and 25 hold the clock, not voices.
  EXPECT_FALSE(Contains(keys, "KLB_VOCAL_LANGUAGE_24"));
  // Sorting puts equal keys side by side, so adjacent_find reaches the end only when every key is
  // unique.
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(WizardPages, RequiredElementsLeaveOutTheCancelButton) {
  bool next = false;
  for (const RequiredSkinElement& e : RequiredSkinElements()) {
    EXPECT_NE(e.skin_key, "KLB_CANCEL_BUTTON");
    next |= e.skin_key == "KLB_NEXT_BUTTON" && e.style_key == "KLB_DOWN_BUTTON";
  }
  EXPECT_TRUE(next);
}

}  // namespace
}  // namespace fw
