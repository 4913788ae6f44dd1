// Checks of the sample content in assets/ and of the databases built from
// it: every text and skin element the installer asks for is there, the
// packed database gives what the loose files give, and every page fits its
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "graphics/builtin_banks.h"
#include "localisation/installer_charset.h"
#include "localisation/language_ids.h"
#include "localisation/text_conversion.h"
#include "localisation/xml_language.h"
#include "pages/wizard_pages.h"
#include "platform/file_system.h"
#include "skin/element_style.h"
#include "skin/resource_loader.h"
#include "skin/skin.h"
#include "storage/byte_source.h"

namespace fw {
namespace {

// The loose sample files (languages, and skins per screen folder) are read from kAssets. The
// per-screen databases Kelbrin.rdb are read from kContent.
const std::string kAssets = KLB_ASSETS_DIR;
const std::string kContent = KLB_CONTENT_DIR;

// folder names the subdirectory used under both trees for this screen; width and height in pixels
// bound where elements may be placed.
struct Screen {
  const char* folder;
  int32_t width, height;
};
// Only kScreens[0] is used where one screen's database stands for all of them, as in the charset
// check.
const Screen kScreens[] = {{"480x272", 480, 272}, {"320x240", 320, 240}};

// Keeps a ScopedFileSystem over the host file system alive for the fixture's lifetime, so every
// test derived from it runs with that scope in place.
class HostFiles : public ::testing::Test {
 protected:
  platform::ScopedFileSystem scope_{platform::HostFileSystem()};
};

using Texts = std::map<std::string, std::string>;

// Every text of every shipped language, as `languages` gives them for `keys`.
std::map<int32_t, Texts> AllTexts(CLanguageManager& languages,
                                  const std::map<int32_t, std::vector<std::string>>& keys) {
  // Keyed by language id, then by text key.
  std::map<int32_t, Texts> texts;
  for (const auto& [id, list] : keys) {
    // A language that cannot be selected is reported but not fatal, so its wrong texts also show
    // up when the maps are compared.
    EXPECT_TRUE(languages.SelectLanguage(id)) << id;
    // Storing into the map's own strings lets the result be compared after the manager it came
    // from is released, as the packed texts are below.
    for (const std::string& key : list) texts[id][key] = languages.Text(key.c_str()).View();
  }
  return texts;
}

// Checks the loose XML files directly, before any database is involved, against the key list the
// installer declares.
TEST_F(HostFiles, EveryLanguageFileHoldsEveryTextTheInstallerAsksFor) {
  CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>((kAssets + "/languages").c_str());
  for (const LanguageFile& f : ShippedLanguageFiles())
    languages->AddLanguageFile(f.file_name, f.id);
  for (const LanguageFile& f : ShippedLanguageFiles()) {
    // ASSERT stops at the first language that cannot be selected, since HasText would then answer
    // for some other language.
    ASSERT_TRUE(languages->SelectLanguage(f.id)) << f.file_name;
    for (const std::string& key : RequiredLanguageKeys()) {
      EXPECT_TRUE(languages->HasText(key.c_str())) << f.file_name << ": " << key;
    }
  }
}

TEST_F(HostFiles, EveryLetterOfTheLanguageFilesHasItsOwnCode) {
  // A letter outside the installer charset would show as "?" or without its
  // diacritic: every code point of every text must be held by the set itself.
  CRef<CResourceLoader> loader = MakeRef<CResourceLoader>();
  // Loads the packed database of the first screen with English selected.
  const platform::Status loaded =
      loader->Load((kContent + "/" + kScreens[0].folder).c_str(), "Kelbrin.rdb",
                   CResourceDatabase::kDefaultCacheBudget, ShippedLanguageFiles(), "klb_PND.skn",
                   kLanguageEnglish);
  ASSERT_TRUE(loaded.ok()) << loaded.ToString();
  for (const LanguageFile& f : ShippedLanguageFiles()) {
    platform::Result<CRef<CStringTable>> opened = loader->Database()->OpenStringTable(f.file_name);
    ASSERT_TRUE(opened.ok()) << opened.status().ToString();
    CStringTable* table = opened->get();
    // Walks every text of every table code point by code point. DecodeUtf8 advances p past each
    // letter, so the inner loop ends exactly at end.
    for (uint64_t k = 0; k < table->KeyCount(); ++k) {
      const CNarrowString utf8 = table->TextOfKey(k);
      const auto* p = reinterpret_cast<const unsigned char*>(utf8.Text());
      const unsigned char* end = p + utf8.Length();
      while (p < end) {
        const char32_t letter = DecodeUtf8(&p, end);
        // A negative result means the installer charset has no code for the letter. The message
        // gives the file, the key and the code point in hex.
        EXPECT_GE(UnicodeToInstallerChar(letter), 0)
            << f.file_name << ": " << table->Key(k).Text() << ": U+" << std::hex
            << static_cast<uint32_t>(letter);
      }
    }
  }
}

// For each screen, the texts read through the packed database must equal those read from the loose
// XML files for the same keys, and every skin entry in the database must be found with the same
// value in the loose skin file.
TEST_F(HostFiles, DatabaseAndLooseFilesGiveTheSameTextsAndSkin) {
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.folder);
    // The packed texts, for every key each table holds.
    std::map<int32_t, std::vector<std::string>> keys;
    std::map<int32_t, Texts> packed;
    std::vector<std::pair<std::string, std::string>> packed_skin;
    {
      CRef<CResourceLoader> loader = MakeRef<CResourceLoader>();
      const platform::Status loaded =
          loader->Load((kContent + "/" + screen.folder).c_str(), "Kelbrin.rdb",
                       CResourceDatabase::kDefaultCacheBudget, ShippedLanguageFiles(),
                       "klb_PND.skn", kLanguageEnglish);
      ASSERT_TRUE(loaded.ok()) << loaded.ToString();
      ASSERT_NE(loader->Database(), nullptr);
      // Every shipped language must have been registered from the database.
      ASSERT_EQ(loader->Languages()->AvailableIds().size(), ShippedLanguageFiles().size());
      for (const LanguageFile& f : ShippedLanguageFiles()) {
        platform::Result<CRef<CStringTable>> table =
            loader->Database()->OpenStringTable(f.file_name);
        ASSERT_TRUE(table.ok()) << table.status().ToString();
        for (uint64_t k = 0; k < (*table)->KeyCount(); ++k) {
          // The keys come from the packed tables, so the loose files are queried for exactly the
          // keys the database holds.
          keys[f.id].emplace_back((*table)->Key(k).View());
        }
      }
      // Texts are read through the loader's language manager rather than the raw tables, the same
      // way the loose side is read at the comparison below.
      packed = AllTexts(*loader->Languages(), keys);
      platform::Result<CRef<CStringTable>> opened_skin =
          loader->Database()->OpenStringTable("klb_PND.skn");
      ASSERT_TRUE(opened_skin.ok()) << opened_skin.status().ToString();
      CStringTable* skin = opened_skin->get();
      for (uint64_t k = 0; k < skin->KeyCount(); ++k) {
        packed_skin.emplace_back(skin->Key(k).View(), skin->TextOfKey(k).View());
      }
    }

    CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>((kAssets + "/languages").c_str());
    for (const LanguageFile& f : ShippedLanguageFiles())
      languages->AddLanguageFile(f.file_name, f.id);
    // Both sides are read through the same AllTexts, so any difference is in the stored texts.
    EXPECT_EQ(AllTexts(*languages, keys), packed);
    for (const LanguageFile& f : ShippedLanguageFiles()) {
      ASSERT_TRUE(languages->SelectLanguage(f.id));
      // Equal counts, together with the map comparison, mean the loose files hold no key the
      // database lacks.
      EXPECT_EQ(languages->TextCount(), keys[f.id].size()) << f.file_name;  // nothing left out
    }
    languages.reset();

    CRef<CSkin> skin = MakeRef<CSkin>();
    ASSERT_TRUE(
        skin->Load("klb_PND.skn", (kAssets + "/skins/" + screen.folder + "/").c_str(), nullptr)
            .ok());
    size_t distinct = 0;
    for (const auto& [key, value] : packed_skin) {
      // Value reports through missing whether the key was found.
      bool missing = true;
      EXPECT_EQ(skin->Value(key.c_str(), &missing).View(), value) << key;
      EXPECT_FALSE(missing) << key;
      ++distinct;
    }
    // distinct counts the compared entries. Requiring more than 300 keeps an empty or truncated
    // skin table from passing the loop without comparing anything.
    EXPECT_GT(distinct, 300u);
  }
}

// Edges are inclusive: a box of width w spans left to left + w - 1, as Place builds the screen box
// and the tests compute widths.
struct Box {
  int32_t left, top, right, bottom;
};

struct Placed {
  std::string key;
  ElementKind kind;
  Box r;
};

// Inclusive edges mean boxes that share a pixel overlap. With a.right = 99, b.left = 99 overlaps,
// while b.left = 100 does not.
bool Overlap(const Placed& a, const Placed& b) {
  return a.r.left <= b.r.right && b.r.left <= a.r.right && a.r.top <= b.r.bottom &&
         b.r.top <= a.r.bottom;
}

// Panels and pictures are backgrounds other elements may sit on; only pairs of other kinds are
// checked for overlap.
bool IsForeground(ElementKind kind) {
  return kind != ElementKind::kPanel && kind != ElementKind::kPicture;
}

// Runs each test once per entry of kScreens, with the loose skin of that screen folder loaded.
class SampleSkin : public HostFiles, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    skin_ = MakeRef<CSkin>();
    const platform::Status loaded = skin_->Load(
        "klb_PND.skn", (kAssets + "/skins/" + GetParam().folder + "/").c_str(), nullptr);
    ASSERT_TRUE(loaded.ok()) << loaded.ToString();
    // Called in setup, before any test reads icon slots through ImageOfSlot.
    skin_->FillIconSet();
  }
  bool Has(const std::string& key) {
    bool missing = true;
    skin_->Value(key.c_str(), &missing);
    return !missing;
  }
  // With small fonts the font number is shifted by kSmallFontOffset before the range check. An
  // out-of-range font records a failure and yields a default CBitmapFont, so the test goes on
  // measuring.
  CBitmapFont Font(int16_t font) {
    const int n = font + (skin_->SmallFonts() ? kSmallFontOffset : 0);
    EXPECT_TRUE(font >= 0 && n < kFontCount) << "font " << font;
    return font >= 0 && n < kFontCount ? FontByNumber(font, skin_->SmallFonts()) : CBitmapFont();
  }
  int32_t FontHeight(int16_t font) { return Font(font).Height(); }
  struct Size {
    int32_t width = 0, height = 0;
  };
  // A negative slot means no image and gives a 0x0 size, so text lines, placed with -1, make no
  // image demands.
  Size ImageOfSlot(int slot) {
    if (slot < 0) return {};
    const int32_t image = skin_->IconSlot(slot);
    // The bank index, shifted for small icons, is checked before ImageByNumber looks it up.
    EXPECT_LT(image + (skin_->SmallIcons() ? kSmallIconOffset : 0), kImageCount);
    const CBankItem* item = ImageByNumber(image, skin_->SmallIcons());
    return {static_cast<int32_t>(item->width), static_cast<int32_t>(item->height)};
  }
  Box Place(const std::string& key) {
    // The whole screen as an inclusive box, the area every layout is anchored in.
    const Box screen{0, 0, GetParam().width - 1, GetParam().height - 1};
    return PlaceElement(ReadElementLayout(*skin_, key), screen);
  }
  CRef<CSkin> skin_;
};

TEST_P(SampleSkin, HoldsEveryKeyOfEveryElement) {
  for (const char* key :
       {"WINDOWTITLE_HEIGHT", "SMALL_FONTS", "SMALL_ICONS", "KLB_PIC_SIZE", "WHITE", "LIGHTGRAY",
        "MIDDLEGRAY", "DARKGRAY", "BLACK", "BLUE", "SELECTION_COLOR", "WINDOWBACKGROUND_COLOR"}) {
    EXPECT_TRUE(Has(key)) << key;
  }
  // The default 0 makes a missing delay key fail as well as a non-positive one.
  for (const std::string& key : RequiredSkinDelayKeys())
    EXPECT_GT(skin_->Integer(key.c_str(), 0), 0);
  // Every element needs its size keys, then the style keys of its kind; pictures take no style
  // keys.
  for (const RequiredSkinElement& e : RequiredSkinElements()) {
    EXPECT_TRUE(Has(e.skin_key + "_SIZE_X") && Has(e.skin_key + "_SIZE_Y")) << e.skin_key;
    auto expect_style = [&](std::span<const char* const> suffixes) {
      for (const char* suffix : suffixes)
        EXPECT_TRUE(Has(e.style_key + suffix)) << e.style_key << suffix;
    };
    switch (e.kind) {
      case ElementKind::kPanel:
        expect_style(kPanelStyleKeys);
        break;
      case ElementKind::kGauge:
        expect_style(kGaugeStyleKeys);
        break;
      case ElementKind::kText:
        expect_style(kTextStyleKeys);
        break;
      case ElementKind::kPicture:
        break;
      case ElementKind::kButton:
        expect_style(kButtonStyleKeys);
        break;
      case ElementKind::kTwoStateButton:
        expect_style(kButtonStyleKeys);
        expect_style(kSelectedButtonStyleKeys);
        // Two-state buttons need both style sets and a line count, which the layout check reads
        // through ReadTwoStateButtonStyle.
        EXPECT_TRUE(Has(e.skin_key + "_LINES_NB")) << e.skin_key;
        break;
      case ElementKind::kSlider:
        expect_style(kSliderStyleKeys);
        break;
    }
  }
}

// For every wizard page, places the frame, the page's navigation buttons, its elements and its
// text lines. It checks each against the screen and its font or image, then checks that no two
// foreground elements overlap.
TEST_P(SampleSkin, PlacesEveryPageOnTheScreenWithoutOverlaps) {
  const Screen screen = GetParam();
  for (const WizardPage& page : WizardPages()) {
    SCOPED_TRACE(page.name);
    std::vector<Placed> placed;
    auto place = [&](const std::string& key, ElementKind kind, const char* style, int slot,
                     const char* text_key) {
      Placed p{key, kind, Place(key)};
      // Inclusive edges, so a box from 10 to 19 is 10 pixels wide.
      const int32_t width = p.r.right - p.r.left + 1, height = p.r.bottom - p.r.top + 1;
      const Size image = ImageOfSlot(slot);
      // A picture may hang partly off screen but must intersect it.
      if (kind == ElementKind::kPicture) {
        // Drawn from the top-left corner: the layout must have the image's size
        // for its anchors to mean what they say.
        EXPECT_EQ(width, image.width) << key;
        EXPECT_EQ(height, image.height) << key;
        EXPECT_TRUE(p.r.left < screen.width && p.r.right >= 0 && p.r.top < screen.height &&
                    p.r.bottom >= 0)
            << key;
      } else {
        // Every other element must lie wholly on the screen and be non-empty.
        EXPECT_TRUE(width > 0 && height > 0 && p.r.left >= 0 && p.r.top >= 0 &&
                    p.r.right < screen.width && p.r.bottom < screen.height)
            << key << " (" << p.r.left << "," << p.r.top << ")-(" << p.r.right << "," << p.r.bottom
            << ")";
      }
      if (kind == ElementKind::kText) {
        // A text element must be at least one line of its font tall.
        EXPECT_GE(height, FontHeight(ReadTextStyle(*skin_, style).font)) << key;
      }
      // Buttons and sliders must hold their image. A two-state button with text also needs
      // line_count lines of its font: an image 32 high with 2 lines of a 12-pixel font needs 56.
      if (kind == ElementKind::kButton || kind == ElementKind::kTwoStateButton ||
          kind == ElementKind::kSlider) {
        int32_t needed = image.height;
        if (kind == ElementKind::kTwoStateButton && text_key) {
          const CButtonStyle s = ReadTwoStateButtonStyle(*skin_, style, key);
          needed += s.line_count * FontHeight(s.font);
        }
        EXPECT_GE(width, image.width) << key;
        EXPECT_GE(height, needed) << key;
      }
      placed.push_back(p);
    };
    // Frame elements are placed only on pages that have the frame.
    if (page.frame) {
      for (const PageElement& e : FrameElements()) {
        place(e.skin_key, e.kind, e.Style(), e.image_slot, e.text_key);
      }
    }
    for (const NavigationButton& b : NavigationButtons()) {
      // A button is placed only when its bit is set both in the page's mask and in
      // kNavigationMaskFilter.
      if (page.buttons & kNavigationMaskFilter & b.bit) {
        place(b.skin_key, ElementKind::kButton, b.style_key, b.image_slot, nullptr);
      }
    }
    for (const PageElement& e : page.elements) {
      place(e.skin_key, e.kind, e.Style(), e.image_slot, e.text_key);
    }
    for (const TextLine& line : page.lines) {
      // A text line uses its skin key as its style key and has no image.
      place(line.skin_key, ElementKind::kText, line.skin_key, -1, line.text_key);
    }
    // Each unordered pair is tested once, since j starts after i.
    for (size_t i = 0; i < placed.size(); ++i) {
      for (size_t j = i + 1; j < placed.size(); ++j) {
        if (IsForeground(placed[i].kind) && IsForeground(placed[j].kind)) {
          EXPECT_FALSE(Overlap(placed[i], placed[j])) << placed[i].key << " / " << placed[j].key;
        }
      }
    }
  }
}

// The texts a list label of a page may show, in the current language.
std::vector<CNarrowString> ListTexts(CLanguageManager& languages, const WizardPage& page,
                                     const std::string& name) {
  std::vector<CNarrowString> texts;
  auto add_items = [&](std::span<const ListItem> items) {
    for (const ListItem& item : items) texts.push_back(languages.Text(item.text_key));
  };
  // On the language page, LANG_LIST shows each language's display name rather than a text of the
  // current language. Elsewhere it shows the voice candidates' texts, keyed by
  // kVoiceLanguageKeyPrefix and presence_key.
  if (name == "LANG_LIST" && page.id == PageId::kLanguage) {
    for (const LanguageFile& f : ShippedLanguageFiles()) texts.push_back(LanguageDisplayName(f.id));
  } else if (name == "LANG_LIST") {
    for (const VoiceCandidate& v : VoiceCandidates(true)) {
      texts.push_back(
          languages.Text((kVoiceLanguageKeyPrefix + std::to_string(v.presence_key)).c_str()));
    }
  } else if (name == "KEYB_LIST") {
    add_items(KeyboardItems());
  } else if (name == "TIME_FORMAT_LIST") {
    add_items(TimeFormatItems());
  } else if (name == "HOUR_LIST") {
    // Each hour is listed in both forms. h = 0 gives "00" and "12 AM"; h = 13 gives "13" and "01
    // PM".
    for (int h = 0; h < 24; ++h) {
      const int twelve = h % 12 == 0 ? 12 : h % 12;
      texts.push_back(CNarrowString((h < 10 ? "0" : "") + std::to_string(h)));
      texts.push_back(CNarrowString((twelve < 10 ? "0" : "") + std::to_string(twelve) +
                                    (h < 12 ? " AM" : " PM")));
    }
  } else if (name == "MINUTE_LIST") {
    for (int m = 0; m < 60; ++m)
      texts.push_back(CNarrowString((m < 10 ? "0" : "") + std::to_string(m)));
  } else {
    // An unknown list name fails the test and yields no texts to measure.
    ADD_FAILURE() << "a list label without items: " << name;
  }
  return texts;
}

TEST_P(SampleSkin, EveryTextFitsItsElementInEveryLanguage) {
  CSkin* skin = skin_.get();
  CRef<CXmlLanguage> languages = MakeRef<CXmlLanguage>((kAssets + "/languages").c_str());
  for (const LanguageFile& f : ShippedLanguageFiles())
    languages->AddLanguageFile(f.file_name, f.id);
  // The measured width of the text in that font must not exceed the element's inclusive width.
  auto fits = [&](const std::string& key, int16_t font, int32_t width, const CNarrowString& text) {
    const int32_t measured = MeasureText(Font(font), text.View()).width;
    EXPECT_LE(measured, width) << key << ": \"" << text.Text() << "\" (" << measured << " > "
                               << width << ")";
  };
  // A text element's style is read under its own skin key.
  auto text_element = [&](const std::string& key, const CNarrowString& text) {
    const Box r = Place(key);
    fits(key, ReadTextStyle(*skin, key).font, r.right - r.left + 1, text);
  };
  for (const LanguageFile& f : ShippedLanguageFiles()) {
    SCOPED_TRACE(f.file_name);
    ASSERT_TRUE(languages->SelectLanguage(f.id));
    for (const PageElement& e : FrameElements()) {
      if (e.text_key) text_element(e.skin_key, languages->Text(e.text_key));
    }
    for (const WizardPage& page : WizardPages()) {
      for (const TextLine& line : page.lines)
        text_element(line.skin_key, languages->Text(line.text_key));
      for (const PageElement& e : page.elements) {
        // A named text element is a list label, so every text it may show is measured against it.
        if (e.kind == ElementKind::kText && e.name) {
          for (const CNarrowString& text : ListTexts(*languages, page, e.name)) {
            text_element(e.skin_key, text);
          }
        } else if (e.kind == ElementKind::kTwoStateButton && e.text_key) {
          const Box r = Place(e.skin_key);
          fits(e.skin_key, ReadTwoStateButtonStyle(*skin, e.Style(), e.skin_key).font,
               r.right - r.left + 1, languages->Text(e.text_key));
        }
      }
    }
  }
}

// Test names get the screen folder with an "s" before it, such as s480x272.
INSTANTIATE_TEST_SUITE_P(Screens, SampleSkin, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string("s") + info.param.folder; });

}  // namespace
}  // namespace fw
