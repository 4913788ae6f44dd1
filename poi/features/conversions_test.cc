/*
 * Tests ConvertSaves, ConvertUserPois and AddPoisFromList on files made in a temporary folder. The
 * fixture's Make builds a file of save or user types, each with a fixed label and solid icons, and
 * fills each type with its POIs. Pois reads back coordinates, name and comment of one type in
 * enumeration order, for comparison with expected lists.
 */
#include "poi/features/conversions.h"

#include <gtest/gtest.h>

#include "platform/host_file.h"
#include "poi/container/test_support.h"
#include "poi/features/batch_import.h"
#include "poi/types/internal_name.h"

namespace poi {
namespace {

// A square bitmap, side pixels on each edge, with every pixel set to one value.
fw::CRef<CPoiBitmap> Solid(int side, uint16_t pixel) {
  fw::CRef<CPoiBitmap> b(new CPoiBitmap(side, side));
  std::fill(b->pixels().begin(), b->pixels().end(), pixel);
  return b;
}

struct Poi {
  int32_t x, y;
  std::string name, comment;
  bool operator==(const Poi&) const = default;
};

class ConversionsTest : public testing::TempFolderTest {
 protected:
  // A file with one type per entry of `kinds` (kind 0 save, 1 user), each
  // holding the POIs given for it.
  void Make(const std::string& name, const std::vector<uint32_t>& kinds,
            const std::vector<std::vector<Poi>>& pois) {
    fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Create(Path(name)));
    ASSERT_TRUE(testing::Changed(file->Change([&](CPoiDatabase& db) {
      for (size_t i = 0; i < kinds.size(); ++i) {
        TypeSpec spec;
        spec.kind = kinds[i];
        // Kind 0 gets the save entity name and any other kind the user entity name. Internal names
        // differ by the type's index.
        spec.entity_name = kinds[i] == kSaveTypeKind ? kSaveTypeEntity : kUserTypeEntity;
        spec.internal_name = ComposeInternalName(u"Mine", fw::Utf8ToWide("T" + std::to_string(i)));
        spec.label = u"Restaurants";
        spec.icon = Solid(16, 0xF800);
        spec.large_icon = Solid(23, 0x07E0);
        spec.folder_icon = Solid(16, 0x001F);
        const uint32_t t = CreateType(db, spec, {2020, 1, 1});
        // Types without an entry in pois stay empty.
        for (const Poi& p : i < pois.size() ? pois[i] : std::vector<Poi>()) {
          EXPECT_TRUE(db.AddPoi(
              t, p.x, p.y,
              PoiValuesOf({fw::Utf8ToWide(p.name), fw::Utf8ToWide(p.comment), {}, {}, {}})));
        }
      }
      return true;
    })));
  }
  std::vector<Poi> Pois(const std::string& name, uint32_t t) {
    std::vector<Poi> out;
    fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Open(Path(name)));
    // A file that cannot be opened yields an empty list.
    if (!file) return out;
    EXPECT_TRUE(testing::Ok(file->Read([&](CPoiDatabase& db) {
      db.EnumeratePois(t, kWorldBox, {"POI_NAME", "POI_COMMENT"}, [&](const PoiVisit& v) {
        out.push_back({v.x, v.y, v.values[0]->RawText(), v.values[1]->RawText()});
        return true;
      });
    })));
    return out;
  }
};

TEST_F(ConversionsTest, ConvertSavesMergesEveryTypeIntoTheFirstAndDeletesTheSource) {
  // Both source types land in type 0 after the destination's own POI. "a" has the same coordinates
  // as "home" and is expected one unit further east, at x 2.
  Make("saves.ppi", {0, 1}, {{{1, 2, "a", "x"}, {5, 6, "b", ""}}, {{7, 8, "c", "z"}}});
  Make("dest.ppi", {0}, {{{1, 2, "home", ""}}});
  ASSERT_TRUE(testing::Ok(ConvertSaves(Path("saves.ppi"), Path("dest.ppi"))));
  EXPECT_FALSE(platform::PathExists(Path("saves.ppi")));
  EXPECT_EQ(
      Pois("dest.ppi", 0),
      (std::vector<Poi>{{1, 2, "home", ""}, {2, 2, "a", "x"}, {5, 6, "b", ""}, {7, 8, "c", "z"}}));
}

TEST_F(ConversionsTest, ConvertSavesKeepsTheSourceWhenItCannotCopy) {
  Make("saves.ppi", {0}, {{{1, 2, "a", "x"}}});
  // A file with no types, which ConvertSaves cannot copy into.
  Make("empty.ppi", {}, {});
  const std::string saves = Bytes(Path("saves.ppi"));
  // Three failures follow: a destination without types, a missing destination (kNotFound), and the
  // source as its own destination. After all of them the source's bytes must be unchanged.
  EXPECT_FALSE(testing::Ok(ConvertSaves(Path("saves.ppi"), Path("empty.ppi"))));
  EXPECT_EQ(ConvertSaves(Path("saves.ppi"), Path("missing.ppi")).code(),
            platform::StatusCode::kNotFound);
  EXPECT_FALSE(testing::Ok(ConvertSaves(Path("saves.ppi"), Path("saves.ppi"))));
  EXPECT_EQ(Bytes(Path("saves.ppi")), saves);
}

TEST_F(ConversionsTest, ConvertUserPoisRefusesWhatIsNotOneUserType) {
  // two.ppi has two user types and save.ppi a save type, so both fail the one-user-type check.
  // user.ppi is valid, but its target Favourites/user.ppi already exists.
  Make("two.ppi", {1, 1}, {});
  Make("save.ppi", {0}, {});
  Make("user.ppi", {1}, {{{1, 1, "p", ""}}});
  ASSERT_TRUE(platform::MakeDirectory(Path("Favourites")).ok());
  Make("Favourites/user.ppi", {1}, {});
  for (const char* name : {"two.ppi", "save.ppi", "user.ppi"}) {
    const std::string before = Bytes(Path(name));
    const platform::Result<std::string> moved =
        ConvertUserPois(Path(name), Path("Favourites"), nullptr, {2020, 1, 1});
    ASSERT_FALSE(moved.ok()) << name;
    EXPECT_FALSE(moved.status().message().empty()) << name;
    EXPECT_EQ(Bytes(Path(name)), before) << name;
  }
  // Only the file made beforehand is in the folder, so no failed conversion left a file behind.
  EXPECT_EQ(platform::ListDirectory(Path("Favourites")).value_or({}).size(), 1u);
}

TEST_F(ConversionsTest, ConvertUserPoisMovesTheTypeIntoTheFolder) {
  Make("user.ppi", {1}, {{{1, 1, "p", "c"}, {3, 4, "q", ""}}});
  ASSERT_TRUE(platform::MakeDirectory(Path("Favourites")).ok());
  const std::string target = testing::ValueOf(
      ConvertUserPois(Path("user.ppi"), Path("Favourites/"), Solid(32, 0xFFFF), {2020, 1, 1}));
  ASSERT_EQ(target, Path("Favourites/user.ppi"));
  EXPECT_FALSE(platform::PathExists(Path("user.ppi")));
  EXPECT_EQ(Pois("Favourites/user.ppi", 0), (std::vector<Poi>{{1, 1, "p", "c"}, {3, 4, "q", ""}}));
  fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Open(target));
  EXPECT_TRUE(testing::Ok(file->Read([](CPoiDatabase& db) {
    // The internal name is expected to be built from the folder name and the original label.
    EXPECT_EQ(db.TypeInternalName(0), "Favourites!\"%&Restaurants");
    EXPECT_EQ(db.TypeEntityName(0), "USER");
    EXPECT_EQ(fw::WideToUtf8(StoredLabel(db, 0, "INT")), "Restaurants");
    // The type icon is kept from Make's 16-pixel icon. The given 32-pixel folder icon is expected
    // back as 256 pixels, 16 by 16, with the value pinned here.
    EXPECT_EQ(TypeIcon(db, 0, 0)->pixels(), std::vector<uint16_t>(256, 0xF800));
    EXPECT_EQ(FolderIcon(db, 0)->pixels(), std::vector<uint16_t>(256, 0xFFDF));
  })));
}

TEST_F(ConversionsTest, BatchImportStopsAtACancelAndKeepsWhatItAdded) {
  Make("f.ppi", {1}, {});
  fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Open(Path("f.ppi")));
  const char16_t* names[] = {u"zero", u"one", u"two"};
  const double latitudes[] = {-12.34567891, 1.0, 2.0}, longitudes[] = {3.0, 3.0, 3.0};
  std::vector<size_t> told;
  EXPECT_EQ(AddPoisFromList(*file, 0, 3, names, latitudes, longitudes,
                            [&](size_t i, size_t n) {
                              EXPECT_EQ(n, 3u);
                              told.push_back(i);
                              // Returning true at index 1 cancels after the second POI. Indexes 0
                              // and 1 are told, and both POIs are kept.
                              return i == 1;
                            })
                .code(),
            platform::StatusCode::kCancelled);
  EXPECT_EQ(told, (std::vector<size_t>{0, 1}));
  // Degrees are expected as ten-millionths: 3.0 gives 30000000 and -12.34567891 gives -123456789.
  EXPECT_EQ(Pois("f.ppi", 0), (std::vector<Poi>{{30000000, -123456789, "zero", ""},
                                                {30000000, 10000000, "one", ""}}));
  // Equal coordinates: the second moves east by one unit. Nothing to add is
  // success; an unusable coordinate fails at its turn.
  const char16_t* twins[] = {u"a", u"b"};
  const double lat[] = {5.0, 5.0}, lon[] = {6.0, 6.0};
  EXPECT_TRUE(testing::Ok(AddPoisFromList(*file, 0, 2, twins, lat, lon, nullptr)));
  EXPECT_TRUE(testing::Ok(AddPoisFromList(*file, 0, 0, nullptr, nullptr, nullptr, nullptr)));
  // A latitude of 1e300 cannot be converted and is refused with kInvalidArgument.
  const double bad[] = {1e300};
  EXPECT_EQ(AddPoisFromList(*file, 0, 1, twins, bad, lon, nullptr).code(),
            platform::StatusCode::kInvalidArgument);
  EXPECT_TRUE(testing::Ok(file->Close()));
  const std::vector<Poi> all = Pois("f.ppi", 0);
  // Two POIs from the cancelled import plus the two twins; the refused POI adds nothing.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2], (Poi{60000000, 50000000, "a", ""}));
  EXPECT_EQ(all[3], (Poi{60000001, 50000000, "b", ""}));
}

}  // namespace
}  // namespace poi
