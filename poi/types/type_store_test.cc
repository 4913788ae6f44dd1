/*
 * Tests the type store against a fresh temporary POI database that each test's SetUp creates and
 * opens and TearDown closes. Types are built from a TypeSpec through CreateType and then read back
 * through the database's type, attribute, value, layer and POI queries, and through the TypeLabel,
 * TypeIcon and FolderIcon helpers. The tests also cover how internal names are joined and split,
 * and how icons are stored at their sizes.
 */
#include "poi/types/type_store.h"

#include <gtest/gtest.h>

#include "icon_image.h"
#include "poi/container/test_support.h"
#include "poi/database/poi_file.h"
#include "poi/types/internal_name.h"

namespace poi {
namespace {

fw::CRef<CPoiBitmap> Solid(int side, uint16_t pixel) {
  fw::CRef<CPoiBitmap> b(new CPoiBitmap(side, side));
  std::fill(b->pixels().begin(), b->pixels().end(), pixel);
  return b;
}

// Gives each pixel its own value, i * 97 + 1 cut to 16 bits (pixel 0 is 1, pixel 1 is 98), so a
// changed, moved or resampled pixel shows in a comparison.
fw::CRef<CPoiBitmap> Pattern(int side) {
  fw::CRef<CPoiBitmap> b(new CPoiBitmap(side, side));
  for (size_t i = 0; i < b->pixels().size(); ++i)
    b->pixels()[i] = static_cast<uint16_t>(i * 97 + 1);
  return b;
}

class TypeStoreTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The database file must exist before it can be opened; the false passed to OpenPoiDatabase
    // applies to every test in this suite.
    ASSERT_TRUE(testing::Ok(CreatePoiFile(Path("t.ppi"))));
    db_ = testing::ValueOf(OpenPoiDatabase(Path("t.ppi"), false));
  }
  void TearDown() override {
    if (db_) db_->Close();
    TempFolderTest::TearDown();
  }
  // Every type made here has the same internal name and icons and a creation date of 2024-02-29,
  // so tests differ only in label and languages.
  uint32_t Create(const fw::CWideString& label, std::vector<std::string> languages = {"INT"}) {
    TypeSpec spec;
    spec.internal_name = ComposeInternalName(u"Home", u"Paris");
    spec.label = label;
    spec.icon = Pattern(16);
    spec.large_icon = Pattern(23);
    spec.folder_icon = Solid(16, 0x1234);
    spec.languages = std::move(languages);
    return CreateType(*db_, spec, {2024, 2, 29});
  }
  std::unique_ptr<CPoiDatabase> db_;
};

TEST_F(TypeStoreTest, ANewTypeHasItsRowsAttributesValuesAndLayer) {
  const uint32_t t = Create(u"Hotel");
  EXPECT_EQ(db_->TypeKind(t), kUserTypeKind);
  EXPECT_EQ(db_->TypeEntityName(t), "USER");
  // The two parts are joined by the bytes !"%& as they stand.
  EXPECT_EQ(db_->TypeInternalName(t), "Home!\"%&Paris");
  EXPECT_EQ(db_->TypeFlags(t), 0x7FFFFFFFu);
  EXPECT_EQ(db_->TypeLanguages(t), std::vector<std::string>{"INT"});
  std::vector<std::string> names;
  for (uint32_t a : db_->TypePoiAttributes(t)) names.push_back(db_->Attribute(a).name);
  // Eight POI attributes come back in this order; names joined by | list alternatives for one
  // attribute.
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "TYPE_LABEL@INT|USER_TYPE_LABEL@INT", "TYPE_ICON|USER_TYPE_ICON|POI_ICON",
                "FOLDER_ICON", "POI_NAME", "POI_COMMENT", "POI_STREET", "POI_CITY", "POI_DATE"}));
  ASSERT_EQ(db_->TypeDescriptiveAttributes(t).size(), 1u);
  EXPECT_EQ(db_->Attribute(db_->TypeDescriptiveAttributes(t)[0]).name,
            "TYPE_LABEL|USER_TYPE_LABEL");
  const auto values = db_->TypeValues(t);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[0]->RawText(), "Hotel");
  EXPECT_EQ(values[1]->TypeCode(), kValueOptionalPair);
  // Values 3 to 7 (five of them) start out null; value 2 is not checked here.
  for (int i = 3; i < 8; ++i) EXPECT_TRUE(values[i]->IsNull()) << i;
  const LayerInfo layer = db_->Layer(db_->TypeLayers(t).at(0));
  EXPECT_EQ(layer.name, "INT");
  // The layer date packs as 2024 * 10000 + 2 * 100 + 29 = 20240229, the date given to CreateType.
  EXPECT_EQ(layer.year * 10000 + layer.month * 100 + layer.day, 20240229);
  // The five values fill name, comment, street, city and date in that order, so asking for name,
  // city and date gives "n", "ci" and the date "d".
  ASSERT_TRUE(db_->AddPoi(t, 10, 20, PoiValuesOf({u"n", u"c", u"s", u"ci", u"d"})));
  db_->EnumeratePois(t, kWorldBox, {"POI_NAME", "POI_CITY", "POI_DATE"}, [](const PoiVisit& v) {
    EXPECT_EQ(v.values[0]->RawText(), "n");
    EXPECT_EQ(v.values[1]->RawText(), "ci");
    EXPECT_EQ(v.values[2]->TypeCode(), kValueNarrowText);
    return true;
  });
}

TEST_F(TypeStoreTest, LabelsAreReadPerLanguageCode) {
  // The trailing {eng} and the bracketed codes pick labels per language; a lookup code matches in
  // either letter case, as the prt and int rows show.
  const uint32_t multilingual = Create(u"Hotel[ENG]#Hotel-PT[PRT]{eng}", {"INT", "ENG"});
  const uint32_t tagged = Create(u"Musée{fra}|Museum");
  const struct {
    uint32_t type;
    const char16_t* code;
    const char16_t* label;
  } cases[] = {
      {multilingual, u"PRT", u"Hotel-PT"},
      {multilingual, u"prt", u"Hotel-PT"},
      {multilingual, u"ENG", u"Hotel"},
      {multilingual, u"CZE", u"Hotel[ENG]#Hotel-PT[PRT]"},
      {multilingual, u"POL", u"Hotel[ENG]#Hotel-PT[PRT]"},
      {multilingual, u"INT", u"Hotel[ENG]#Hotel-PT[PRT]"},
      {multilingual, u"FRA", u""},
      {tagged, u"INT", u"Museum"},
      {tagged, u"int", u"Museum"},
      {tagged, u"ENG", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::WideToUtf8(TypeLabel(*db_, c.type, c.code)),
              fw::WideToUtf8(fw::CWideString(c.label)))
        << c.type << " " << fw::WideToUtf8(fw::CWideString(c.code));
  }
}

TEST_F(TypeStoreTest, InternalNamesComposeAndSplitThroughCodePage1252) {
  EXPECT_EQ(ComposeInternalName(u"Home", u"Paris"), "Home!\"%&Paris");
  // The interface hands the bytes out widened; splitting narrows them again.
  const fw::CWideString handed_out = WidenBytes(ComposeInternalName(u"Zürich", u"Café ☕"));
  // Both outputs start as "keep" so a failed split can be shown to leave them untouched.
  fw::CWideString a = u"keep", b = u"keep";
  ASSERT_TRUE(SplitInternalName(NarrowToBytes(handed_out), &a, &b));
  EXPECT_EQ(fw::WideToUtf8(a), "Zürich");
  EXPECT_EQ(fw::WideToUtf8(b), "Café ☕");
  fw::CWideString c = u"keep", d = u"keep";
  // With no separator in the text the split fails.
  EXPECT_FALSE(SplitInternalName("Home Paris", &c, &d));
  EXPECT_EQ(c, fw::CWideString(u"keep"));
  EXPECT_EQ(d, fw::CWideString(u"keep"));
}

TEST_F(TypeStoreTest, IconsAreStoredAtTheirSizeAndReadBack) {
  TypeSpec spec;
  spec.internal_name = "a!\"%&b";
  spec.icon = Pattern(32);        // resampled to 16x16
  spec.large_icon = Pattern(23);  // stored as is
  spec.folder_icon = Solid(16, 0xABCD);
  const uint32_t t = CreateType(*db_, spec, {2024, 1, 1});
  const std::vector<uint8_t> icon = StoredIconBytes(*db_, t, "TYPE_ICON", 0);
  ASSERT_GE(icon.size(), 16u);
  // Bytes 8 and 12 of the stored icon hold 16, the resampled size, not the given 32.
  EXPECT_EQ(icon[8], 16);
  EXPECT_EQ(icon[12], 16);
  EXPECT_EQ(TypeIcon(*db_, t, 0)->pixels(), Resample(*spec.icon, 16, 16)->pixels());
  EXPECT_EQ(TypeIcon(*db_, t, 1)->pixels(), spec.large_icon->pixels());
  // A solid 16x16 folder icon is stored in 19 bytes, far fewer than its 256 pixels.
  EXPECT_EQ(StoredIconBytes(*db_, t, "FOLDER_ICON", 0).size(), 19u);
  // For 0xABCD the 0x20 bit is already clear, so the expected pixels equal the written ones.
  EXPECT_EQ(FolderIcon(*db_, t)->pixels(), std::vector<uint16_t>(256, 0xABCD & ~0x20));
  // No icon given: none read back.
  TypeSpec bare;
  bare.internal_name = "c!\"%&d";
  const uint32_t u = CreateType(*db_, bare, {2024, 1, 1});
  // A spec with no icons gives null icons on read, not empty bitmaps.
  EXPECT_FALSE(TypeIcon(*db_, u, 0));
  EXPECT_FALSE(TypeIcon(*db_, u, 1));
  EXPECT_FALSE(FolderIcon(*db_, u));
}

}  // namespace
}  // namespace poi
