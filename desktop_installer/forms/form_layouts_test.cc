/*
 * Checks the layouts against fixed rules: each control lies inside its form's client area, has a
 * unique name and overlaps no other; the voice boxes stand at the expected places; the progress
 * button is centred; and every text key is present in each language file. Inside and Overlap treat
 * edges as inclusive. Drawn narrows check boxes to the rows they actually paint before overlap is
 * tested.
 */
#include "pelquin/form_layouts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interface_texts.h"
#include "localisation/language_ids.h"
#include "pelquin/form_texts.h"
#include "pelquin/languages.h"

namespace pelquin {
namespace {

using platform::FormRect;

bool Inside(const FormRect& inner, const FormRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

bool Overlap(const FormRect& a, const FormRect& b) {
  // Edges are inclusive, so two rects that share even one row overlap, for example one ending in
  // row 30 and another starting in row 30.
  return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

// Check boxes stand 22 rows apart but are 25 high; what they draw (a 13-row
// box and a line of text, centred) is the middle 15 rows.
FormRect Drawn(const ControlSpec& c) {
  if (c.kind != platform::ControlKind::kCheckBox) return c.rect;
  // A box at y 8 and 25 high draws rows 13 to 27, and the next box at y 30 draws rows 35 to 49, so
  // the two do not meet even though their full rects do.
  return FormRect{c.rect.x, c.rect.y + (c.rect.height - 15) / 2, c.rect.width, 15};
}

TEST(FormSpecs, EveryControlLiesInTheClientAreaAndNoneOverlaps) {
  for (const FormSpec* spec : AllFormSpecs()) {
    const FormRect client = platform::ClientArea(spec->width, spec->height);
    std::set<std::string> names;
    for (size_t i = 0; i < spec->controls.size(); ++i) {
      const ControlSpec& c = spec->controls[i];
      EXPECT_TRUE(Inside(c.rect, client)) << spec->name << " " << c.name;
      // insert gives false as its second value for a name already seen.
      EXPECT_TRUE(names.insert(c.name).second) << spec->name << " " << c.name;
      for (size_t j = i + 1; j < spec->controls.size(); ++j) {
        EXPECT_FALSE(Overlap(Drawn(c), Drawn(spec->controls[j])))
            << spec->name << " " << c.name << " " << spec->controls[j].name;
      }
    }
    // Each form's cancel control must name one of that form's own controls.
    EXPECT_NE(spec->Find(spec->cancel_control), nullptr) << spec->name;
  }
}

TEST(FormSpecs, VoiceBoxesStandInTwoColumnsOfTheirVoices) {
  struct Expected {
    const char* name;
    int32_t voice;
    // Ordered like kVoiceBoxes, so any reordering of the table changes a position checked here.
    int x, y;
  } expected[] = {
      {"VOICE_fra", 1, 50, 8},    {"VOICE_eng", 2, 50, 30},    {"VOICE_eus", 15, 50, 52},
      {"VOICE_deu", 3, 50, 74},   {"VOICE_spa", 4, 50, 96},    {"VOICE_ita", 5, 50, 118},
      {"VOICE_nld", 6, 50, 140},  {"VOICE_pol", 13, 50, 162},  {"VOICE_nor", 9, 180, 8},
      {"VOICE_swe", 10, 180, 30}, {"VOICE_por", 7, 180, 52},   {"VOICE_dan", 11, 180, 74},
      {"VOICE_fla", 8, 180, 96},  {"VOICE_fin", 12, 180, 118}, {"VOICE_ces", 14, 180, 140},
  };
  const FormSpec& spec = VoiceFormSpec();
  for (const Expected& e : expected) {
    const ControlSpec* box = spec.Find(e.name);
    ASSERT_NE(box, nullptr) << e.name;
    EXPECT_EQ(box->rect, (FormRect{e.x, e.y, 75, 25})) << e.name;
    ASSERT_NE(VoiceBoxOf(e.voice), nullptr);
    EXPECT_STREQ(VoiceBoxOf(e.voice)->name, e.name);
  }
  EXPECT_EQ(spec.Find(kDefaultVoiceLabel)->rect, (FormRect{50, 195, 225, 25}));
  EXPECT_EQ(spec.Find(kNextButton)->rect, (FormRect{50, 230, 75, 25}));
  // Voice 0 has no box.
  EXPECT_EQ(VoiceBoxOf(0), nullptr);
}

TEST(FormSpecs, TheProgressFormCentresItsButtonSixPixelsAboveTheBottom) {
  const FormSpec& spec = ProgressFormSpec();
  const FormRect client = platform::ClientArea(spec.width, spec.height);
  const FormRect button = spec.Find(kCancelButton)->rect;
  EXPECT_EQ(button.bottom(), client.bottom() - 6);
  // Allows one pixel of imbalance from the integer halving in MakeProgress.
  EXPECT_LE(std::abs((button.x - client.x) - (client.right() - button.right())), 1);
  EXPECT_FALSE(spec.close_box);
}

// Every text the forms and message boxes ask for is in every language file,
// and every letter of it has its place in the installer's character set.
TEST(FormSpecs, EveryLanguageFileHoldsEveryKey) {
  // No spec names this key, so it is added by hand.
  std::set<std::string> keys = {"IHM_LANGUAGE_VOCAL_DEFAULT"};
  for (const FormSpec* spec : AllFormSpecs()) {
    keys.insert(spec->caption_key);
    for (const ControlSpec& c : spec->controls) {
      if (c.text_key) keys.insert(c.text_key);
    }
  }
  for (const MessageSpec* m : AllMessageSpecs()) {
    keys.insert(m->text_key);
    keys.insert(m->title_key);
  }
  // Keys shared by several forms count once in the set; the total changes whenever a key is added
  // or dropped.
  EXPECT_EQ(keys.size(), 34u);
  for (const fw::LanguageFile& file : PelquinLanguageFiles()) {
    testing::AssetLanguage language(file.file_name, file.id);
    for (const std::string& key : keys) {
      bool missing = true;
      // missing starts as true, so a lookup that never clears it counts as a failure.
      const fw::CNarrowString text = language->RawLookup(fw::CNarrowString(key.c_str()), &missing);
      EXPECT_FALSE(missing) << file.file_name << " " << key;
      EXPECT_FALSE(text.IsEmpty()) << file.file_name << " " << key;
      // Any '?' in a text is taken as a letter with no place in the character set.
      EXPECT_EQ(text.View().find('?'), std::string_view::npos) << file.file_name << " " << key;
    }
  }
}

}  // namespace
}  // namespace pelquin
