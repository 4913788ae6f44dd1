/*
 * Exercises the skin layer from text to pixels: parsing skin files into ordered key/value entries,
 * typed lookups on CSkin, element placement and text alignment, the style readers, and loading a
 * skin from a loose file or a resource database. Most cases state their skin as key=value text,
 * which Parse hands to ParseSkinFile through a memory source and SkinOf installs with UseEntries.
 * The expectations pin down the rules callers rely on: file order is kept, the first of repeated
 * keys wins, and malformed integers and colours fall back to the caller's default. Colours pack
 * into 16 bits. The load test needs the DeviceTest fixture for its files and watches
 * CSkin::Current follow the one live skin.
 */
#include "skin/skin.h"

#include <gtest/gtest.h>

#include <span>

#include "skin/element_style.h"
#include "storage/byte_source.h"
#include "storage/memory_stream.h"
#include "test_language_files.h"

namespace fw {
namespace {

// The source covers exactly text.size() bytes, so no terminating NUL reaches the parser; the size
// is narrowed to int32_t.
std::vector<CSkinEntry> Parse(const std::string& text) {
  return ParseSkinFile(MakeRef<CMemorySource>(text.data(), static_cast<int32_t>(text.size())));
}

// Entries go in in file order, and lookups then see them in that order. That is why A=1 followed
// by A=2 reads as 1 in the load test below.
CRef<CSkin> SkinOf(const std::string& text) {
  CRef<CSkin> skin = MakeRef<CSkin>();
  skin->UseEntries(Parse(text));
  return skin;
}

// The expectations give the line rules. Only a '#' in the first column starts a comment. Spaces,
// tabs and a trailing CR are trimmed from keys and values. Blank lines and lines with a blank key
// give no entry. Repeated keys are all kept. Quotes keep '=' and newlines inside one value. A key
// with no '=' gets an empty value. The last line needs no newline.
TEST(SkinFile, LinesCommentsQuotesAndRepeatedKeys) {
  const std::vector<CSkinEntry> entries = Parse(
      "BLACK=(0, 0, 0)\n"
      "# BLACK=(255,255,255)\n"
      " # NOT_A_COMMENT = 1\n"
      "\n\n"
      "\tKLB_X_SIZE_X \t=  120 \r\n"
      "KLB_X_SIZE_X=999\n"
      "TITLE=\"a = b\"\n"
      " \t= blank key\n"
      "=LEAD\n"
      "LONE_KEY\n"
      "\"QUOTED=line\nstill\"=x\n"
      "LAST=end");
  // In the QUOTED case the quoted span, newline included, becomes the value. The "=x" after the
  // closing quote then starts a new entry whose leading '=' is skipped, as with "=LEAD".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BLACK", "(0, 0, 0)"},
      {"# NOT_A_COMMENT", "1"},
      {"KLB_X_SIZE_X", "120"},
      {"KLB_X_SIZE_X", "999"},
      {"TITLE", "a = b"},
      {"LEAD", ""},  // the tokenizer skips delimiters before a token
      {"LONE_KEY", ""},
      {"QUOTED", "line\nstill"},
      {"x", ""},
      {"LAST", "end"},
  };
  // ASSERT rather than EXPECT, so the indexed loop never reads past the end of entries.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].key.View(), expected[i].first) << i;
    EXPECT_EQ(entries[i].value.View(), expected[i].second) << i;
  }
}

// Integer takes only an optional sign and decimal digits, so "12px", "0x10" and an empty value all
// give the default. Colour takes exactly three comma-separated numbers, with or without
// parentheses, and skips empty fields, as in C7. The expectations fit red>>3 at bit 11, green>>2
// at bit 5 and blue>>3 at bit 0. For (8,56,176) that gives 1<<11 | 14<<5 | 22 = 0x09D6.
TEST(SkinValues, IntegersAndColoursFallBackToTheirDefaults) {
  CRef<CSkin> skin = SkinOf(
      "N=-12\nBIG=4294967295\nPX=12px\nEMPTY=\nHEX=0x10\n"
      "C1=255,255,255\nC2=(8,56,176)\nC3=( 1 ,\t2 , 3 )\nC4=(1,2)\nC5=(1,2,3,4)\nC6=red\n"
      "C7=(1,,2,3)\nC8=(300,0,0)\nC9=(0,1024,0)\n");
  EXPECT_EQ(skin->Integer("N", 5), -12);
  // 4294967295 wraps to -1 in 32 bits; it is not rejected.
  EXPECT_EQ(skin->Integer("BIG", 5), -1);  // 32-bit wrap-around
  for (const char* key : {"PX", "EMPTY", "HEX", "ABSENT"})
    EXPECT_EQ(skin->Integer(key, 5), 5) << key;
  EXPECT_EQ(skin->Colour("C1", 7), 0xFFFF);
  EXPECT_EQ(skin->Colour("C2", 7), 0x09D6);
  EXPECT_EQ(skin->Colour("C3", 7), PackSkinColour(1, 2, 3));
  for (const char* key : {"C4", "C5", "C6", "EMPTY", "ABSENT"})
    EXPECT_EQ(skin->Colour(key, 7), 7) << key;
  EXPECT_EQ(skin->Colour("C7", 7), PackSkinColour(1, 2, 3));
  EXPECT_EQ(skin->Colour("C8", 7), 0x2800);  // red 300 >> 3 = 37, masked to 5
  EXPECT_EQ(skin->Colour("C9", 7), 0x2000);  // green 1024 >> 2 = 256 spills into red
  // Value flags only keys that are absent. EMPTY= is present with an empty value, so it does not
  // set the flag.
  bool missing = false;
  EXPECT_EQ(skin->Value("EMPTY", &missing), CNarrowString());
  EXPECT_FALSE(missing);
  skin->Value("ABSENT", &missing);
  EXPECT_TRUE(missing);
}

// An empty skin gives title height 19, no small fonts or icons, and eight built-in system colours;
// index 8 and beyond read as 0. Skin keys then override these. WINDOWTITLE_HEIGHT=65562 is
// 65536+26, so only the low 16 bits are kept. SMALL_ICONS=2 reads as false, so only 1 turns a flag
// on. BLUE=0,0,255 replaces system colour 5 with 255>>3 = 0x1F.
TEST(SkinValues, GlobalKeysAndSystemColours) {
  CRef<CSkin> defaults = SkinOf("");
  EXPECT_EQ(defaults->TitleBarHeight(), 19);
  EXPECT_FALSE(defaults->SmallFonts());
  EXPECT_FALSE(defaults->SmallIcons());
  const uint16_t expected[] = {0xFFFF,
                               PackSkinColour(192, 192, 192),
                               PackSkinColour(160, 160, 160),
                               PackSkinColour(128, 128, 128),
                               0,
                               0x09D6,
                               PackSkinColour(10, 36, 106),
                               PackSkinColour(192, 192, 192)};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(defaults->SystemColour(n), expected[n]) << n;
  EXPECT_EQ(defaults->SystemColour(8), 0);
  // Releases the first skin so that only one CSkin is alive while the second is checked.
  defaults.reset();

  CRef<CSkin> skin =
      SkinOf("WINDOWTITLE_HEIGHT=65562\nSMALL_FONTS=1\nSMALL_ICONS=2\nBLUE=0,0,255\n");
  EXPECT_EQ(skin->TitleBarHeight(), 26);  // low 16 bits
  EXPECT_TRUE(skin->SmallFonts());
  EXPECT_FALSE(skin->SmallIcons());
  EXPECT_EQ(skin->SystemColour(5), 0x001F);
}

// Slots stay 0 until FillIconSet runs. After that, KLB_PIC_SIZE 0 to 5 each pick their own values
// for slots 1, 16 and 21, while slots 17 and 22 are the same for every size. The sizes outside 0
// to 5 tried here (7, -1 and 65543) leave every slot at 0.
TEST(SkinValues, IconSetFollowsThePictureSize) {
  const struct {
    const char* size;
    int32_t slot1, slot16, slot21;
  } cases[] = {
      {"0", 20, 39, 46}, {"1", 20, 37, 46}, {"2", 21, 38, 47},
      {"3", 21, 37, 47}, {"4", 21, 41, 47}, {"5", 21, 42, 47},
  };
  for (const auto& c : cases) {
    CRef<CSkin> skin = SkinOf(std::string("KLB_PIC_SIZE=") + c.size);
    EXPECT_EQ(skin->IconSlot(1), 0);
    skin->FillIconSet();
    EXPECT_EQ(skin->IconSlot(1), c.slot1) << c.size;
    EXPECT_EQ(skin->IconSlot(16), c.slot16) << c.size;
    EXPECT_EQ(skin->IconSlot(21), c.slot21) << c.size;
    EXPECT_EQ(skin->IconSlot(17), 43);
    EXPECT_EQ(skin->IconSlot(22), 26);
  }
  for (const char* size : {"7", "-1", "65543"}) {
    CRef<CSkin> skin = SkinOf(std::string("KLB_PIC_SIZE=") + size);
    skin->FillIconSet();
    for (int slot = 0; slot < kIconSetSlots; ++slot) EXPECT_EQ(skin->IconSlot(slot), 0) << size;
  }
}

// The edges are inclusive: right = left + width - 1, so a 10-wide element at 25 ends at 34.
struct Rect {
  int32_t left, top, right, bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
};
// gtest calls this to print a mismatching Rect.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// The owner spans 320 by 240. Size type 1 is a percent of the owner's extent on that axis, and any
// other unknown type gives width 0. Each hot spot is a percent of its own rectangle's extent.
// Placement is left = owner hot spot + owner offset - element hot spot - element offset. In the
// first case, 50% of 320 = 160 wide, left = 160 - 80 = 80, right = 239. Clipping type 1 shifts the
// element inside the owner and type 2 cuts it to the owner, on both axes. Key values are clamped
// to -32768..32767; for example, an offset of -100000 becomes -32768, and subtracting it puts left
// at 32768.
TEST(ElementPlacement, SizesAnchorsAndBothClippingTypes) {
  const Rect owner{0, 0, 319, 239};
  const struct {
    const char* skin;
    Rect expected;
  } cases[] = {
      // Half the owner's width, centred on the owner's centre.
      {"E_SIZE_TYPE_X=1\nE_SIZE_X=50\nE_OWNER_HOT_SPOT_X=50\nE_HOT_SPOT_X=50\nE_SIZE_Y=10",
       {80, 0, 239, 9}},
      // Offsets: the owner offset adds, the element offset subtracts.
      {"E_SIZE_X=10\nE_SIZE_Y=10\nE_OWNER_OFFSET_X=30\nE_OFFSET_X=5\nE_OWNER_HOT_SPOT_Y=100\n"
       "E_HOT_SPOT_Y=100",
       {25, 230, 34, 239}},
      // Past the right edge: no clipping, shifted inside, shrunk.
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OWNER_OFFSET_X=300", {300, 0, 399, 4}},
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OWNER_OFFSET_X=300\nE_CLIPPING_TYPE_X=1", {220, 0, 319, 4}},
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OWNER_OFFSET_X=300\nE_CLIPPING_TYPE_X=2", {300, 0, 319, 4}},
      // Before the left edge.
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OFFSET_X=30", {-30, 0, 69, 4}},
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OFFSET_X=30\nE_CLIPPING_TYPE_X=1", {0, 0, 99, 4}},
      {"E_SIZE_X=100\nE_SIZE_Y=5\nE_OFFSET_X=30\nE_CLIPPING_TYPE_X=2", {0, 0, 69, 4}},
      // Wider than the owner on both sides: shrunk to the owner.
      {"E_SIZE_X=400\nE_SIZE_Y=5\nE_OFFSET_X=40\nE_CLIPPING_TYPE_X=2", {0, 0, 319, 4}},
      // The clipping type applies to the vertical axis too.
      {"E_SIZE_X=5\nE_SIZE_Y=50\nE_OWNER_OFFSET_Y=220\nE_CLIPPING_TYPE_X=1", {0, 190, 4, 239}},
      {"E_SIZE_X=5\nE_SIZE_Y=50\nE_OWNER_OFFSET_Y=220\nE_CLIPPING_TYPE_X=2", {0, 220, 4, 239}},
      // Percent of the height; an unknown size type gives no size.
      {"E_SIZE_TYPE_X=2\nE_SIZE_X=50\nE_SIZE_TYPE_Y=1\nE_SIZE_Y=25", {0, 0, -1, 59}},
      // Divisions truncate toward zero.
      {"E_SIZE_X=3\nE_SIZE_Y=3\nE_HOT_SPOT_X=50\nE_OWNER_HOT_SPOT_X=33\nE_HOT_SPOT_Y=-50",
       {104, 1, 106, 3}},  // A hot spot of an extent far past 32 bits' reach in products.
      {"E_SIZE_TYPE_X=1\nE_SIZE_X=30000\nE_HOT_SPOT_X=30000\nE_SIZE_Y=1",
       {-28800000, 0, -28704001, 0}},
      // Values past 16 bits are held at the nearest 16-bit value, not cut.
      {"E_SIZE_X=100000\nE_SIZE_Y=5", {0, 0, 32766, 4}},
      {"E_SIZE_X=1\nE_SIZE_Y=1\nE_OFFSET_X=-100000\nE_OWNER_OFFSET_Y=70000",
       {32768, 32767, 32768, 32767}},
  };
  // Every case reads its layout under the prefix "E" from a fresh skin.
  for (const auto& c : cases) {
    CRef<CSkin> skin = SkinOf(c.skin);
    EXPECT_EQ(PlaceElement(ReadElementLayout(*skin, "E"), owner), c.expected) << c.skin;
  }
}

// With 10 and 109 as the span's ends and 40 as the width, mode 1 gives (10+109-40)/2 = 39 and mode
// 2 gives 109-40+1 = 70. Mode 3 gives 0.
TEST(ElementPlacement, TextAlignment) {
  EXPECT_EQ(AlignText(0, 10, 109, 40), 10);
  EXPECT_EQ(AlignText(1, 10, 109, 40), 39);
  EXPECT_EQ(AlignText(2, 10, 109, 40), 70);
  EXPECT_EQ(AlignText(3, 10, 109, 40), 0);
}

// The key with running index n gets red n*8. Multiples of 8 survive the >>3 of packing, and they
// stay below 256 while n < 32, so red(i) tells exactly which key landed in which field.
TEST(ElementStyles, EveryKeyOfEveryKindIsRead) {
  // Every key a distinct value: a field left at its default names a key
  // that is not read, or read under another name.
  // The integer keys come first: the first of repeated keys wins.
  std::string text =
      "P_USE_BORDER=1\nP_USE_BACKG=1\nE_LINES_NB=3\nS_BASE_HEIGHT=9\nS_BAR_USE_CENTER=1\n"
      "T_FONT=2\nT_POS_TYPE_X=1\nT_POS_TYPE_Y=2\nB_FONT=4\n";
  int n = 1;
  auto add = [&](const std::string& prefix, std::span<const char* const> suffixes) {
    for (const char* suffix : suffixes) {
      text += prefix + suffix + "=(" + std::to_string(n * 8) + ",0,0)\n";
      ++n;
    }
  };
  add("P", kGaugeStyleKeys);
  add("B", kButtonStyleKeys);
  add("B", kSelectedButtonStyleKeys);
  add("S", kSliderStyleKeys);
  add("T", kTextStyleKeys);
  CRef<CSkin> skin = SkinOf(text);
  auto red = [](int i) { return PackSkinColour(i * 8, 0, 0); };

  // The gauge reads its panel part from the same prefix, so ReadPanelStyle(*skin, "P") has to
  // agree with gauge.panel.
  const CGaugeStyle gauge = ReadGaugeStyle(*skin, "P");
  EXPECT_EQ(gauge.panel.colour, red(1));
  EXPECT_EQ(gauge.panel.border_colour, red(2));
  EXPECT_TRUE(gauge.panel.use_border);
  EXPECT_EQ(gauge.background_colour, red(4));
  EXPECT_TRUE(gauge.use_background);
  const CPanelStyle panel = ReadPanelStyle(*skin, "P");
  EXPECT_EQ(panel.colour, red(1));

  // The second prefix supplies the line count: E_LINES_NB=3 gives 3 here. The one-state reader
  // falls back to 2 lines and leaves the selected colours at 0.
  const CButtonStyle button = ReadTwoStateButtonStyle(*skin, "B", "E");
  EXPECT_EQ(button.transparent_colour, red(6));
  EXPECT_EQ(button.font, 4);
  const CButtonColours* states[] = {&button.normal, &button.pushed, &button.selected_normal,
                                    &button.selected_pushed};
  // Each button state takes three consecutive key indices (background, border, text), starting at
  // 8.
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(states[s]->background, red(8 + 3 * s)) << s;
    EXPECT_EQ(states[s]->border, red(9 + 3 * s)) << s;
    EXPECT_EQ(states[s]->text, red(10 + 3 * s)) << s;
  }
  EXPECT_EQ(button.line_count, 3);
  EXPECT_EQ(ReadButtonStyle(*skin, "B").line_count, 2);
  EXPECT_EQ(ReadButtonStyle(*skin, "B").selected_normal.background, 0);

  const CSliderStyle slider = ReadSliderStyle(*skin, "S");
  EXPECT_EQ(slider.base_height, 9);
  EXPECT_EQ(slider.transparent_colour, red(21));
  EXPECT_EQ(slider.background_colour, red(22));
  EXPECT_EQ(slider.border_colour, red(23));
  EXPECT_EQ(slider.bar_start_colour, red(24));
  EXPECT_EQ(slider.bar_end_colour, red(25));
  EXPECT_TRUE(slider.centre_mode);

  // T_POS_TYPE_X and T_POS_TYPE_Y land in align_x and align_y.
  const CTextStyle style = ReadTextStyle(*skin, "T");
  EXPECT_EQ(style.colour, red(27));
  EXPECT_EQ(style.font, 2);
  EXPECT_EQ(style.align_x, 1);
  EXPECT_EQ(style.align_y, 2);
}

// Supplies the device file system that WriteFile and Load use.
class SkinLoadTest : public testing::DeviceTest {};

// Load with no database looks only for a loose file. A missing file gives kNotFound with a fixed
// message and the file name. With a database, the skin's entries come from the table named after
// the file, and keys there are case-sensitive ("A" and "a" stay distinct). A file found in neither
// place fails the same way.
TEST_F(SkinLoadTest, LooseFileOrDatabaseTable) {
  {
    CRef<CSkin> skin = MakeRef<CSkin>();
    EXPECT_EQ(CSkin::Current(), skin.get());
    const platform::Status missing = skin->Load("klb_PND.skn", "\\Kelbrin\\", nullptr);
    EXPECT_EQ(missing.code(), platform::StatusCode::kNotFound);
    EXPECT_EQ(missing.message(), "can not find file : klb_PND.skn; please reinstall application.");
    EXPECT_EQ(missing.file(), "klb_PND.skn");
    WriteFile("klb_PND.skn", "A=1\nA=2\n");
    ASSERT_TRUE(skin->Load("klb_PND.skn", "\\Kelbrin\\", nullptr).ok());
    EXPECT_EQ(skin->Integer("A", 0), 1);
  }
  // With the only skin destroyed, Current reports none.
  EXPECT_EQ(CSkin::Current(), nullptr);

  std::vector<uint8_t> bytes = testing::DatabaseBytes({{"klb_PND.skn", {{"A", "3"}, {"a", "4"}}}});
  CRef<CResourceDatabase> db = MakeRef<CResourceDatabase>();
  CRef<CStream> stream(new CMemoryStream(bytes.data(), bytes.size()));
  ASSERT_TRUE(db->OpenStream(stream, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget).ok());
  CRef<CSkin> skin = MakeRef<CSkin>();
  EXPECT_EQ(skin->Load("other.skn", "\\Kelbrin\\", db.get()).message(),
            "can not find file : other.skn; please reinstall application.");
  ASSERT_TRUE(skin->Load("klb_PND.skn", "\\Kelbrin\\", db.get()).ok());
  EXPECT_EQ(skin->Integer("A", 0), 3);
  EXPECT_EQ(skin->Integer("a", 0), 4);
  // Loading again starts from an empty table.
  EXPECT_FALSE(skin->Load("klb_PND.skn", "\\Nowhere\\", nullptr).ok());
  // A failed reload leaves an empty table, not the entries from the last successful load.
  EXPECT_EQ(skin->Integer("A", 0), 0);
}

}  // namespace
}  // namespace fw
