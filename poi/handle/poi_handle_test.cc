/*
 * Tests of the CPOIFile handle: writing while another handle reads, refusing a damaged file,
 * replacing a file with Create, and rebuilding with or without a type change. Populated builds its
 * file through one Change per type and per POI, so each step goes through the reopen-for-writing
 * path. DescribeFile turns a file's readable state into text for comparison, and Folder checks
 * that no temporary sibling file is left behind.
 */
#include "poi/handle/poi_handle.h"

#include <gtest/gtest.h>

#include "platform/host_file.h"
#include "poi/container/test_support.h"
#include "poi/handle/describe_file.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"

namespace poi {
namespace {

// Fills a side×side bitmap with pixel i = i*97 + seed, so bitmaps of different sizes or seeds
// differ; seed 1 gives 1, 98, 195, ...
fw::CRef<CPoiBitmap> Pattern(int side, int seed) {
  fw::CRef<CPoiBitmap> b(new CPoiBitmap(side, side));
  for (size_t i = 0; i < b->pixels().size(); ++i)
    b->pixels()[i] = static_cast<uint16_t>(i * 97 + seed);
  return b;
}

using testing::DescribeFile;

class PoiHandleTest : public testing::TempFolderTest {
 protected:
  fw::CRef<CPOIFile> Fresh(const std::string& name = "f.ppi") {
    return testing::ValueOf(CPOIFile::Create(Path(name)));
  }
  // Creates the type in a Change of its own, with icons seeded seed, seed+1 and seed+2, and
  // returns the index CreateType gave.
  static uint32_t AddType(CPOIFile& file, const std::string& internal_name, const char16_t* label,
                          int seed) {
    uint32_t t = 0;
    EXPECT_TRUE(testing::Changed(file.Change([&](CPoiDatabase& db) {
      TypeSpec spec;
      spec.internal_name = internal_name;
      spec.label = label;
      spec.icon = Pattern(16, seed);
      spec.large_icon = Pattern(23, seed + 1);
      spec.folder_icon = Pattern(16, seed + 2);
      t = CreateType(db, spec, {2023, 12, 24});
      return true;
    })));
    return t;
  }
  static void AddPoi(CPOIFile& file, uint32_t t, int32_t x, int32_t y, const char16_t* name) {
    EXPECT_TRUE(testing::Changed(file.Change([&](CPoiDatabase& db) {
      return db.AddPoi(t, x, y, PoiValuesOf({name, u"comment", u"", u"city", u"2024"}));
    })));
  }
  // Two types of POIs spread so that the trees have inner nodes.
  fw::CRef<CPOIFile> Populated(const std::string& name = "f.ppi") {
    fw::CRef<CPOIFile> file = Fresh(name);
    AddType(*file, ComposeInternalName(u"Home", u"Paris"), u"Maison", 1);
    AddType(*file, ComposeInternalName(u"Work", u"Lyon"), u"Travail", 50);
    // Types alternate 0, 1, so each holds 6 POIs; i=1 gives x = -3999997 and y = 7000001.
    for (int i = 0; i < 12; ++i)
      AddPoi(*file, i % 2, i * 1000003 - 5000000, i * 7000001 % 9000000, u"p");
    return file;
  }
  std::vector<std::string> Folder() const {
    // A folder that cannot be listed counts as empty.
    const std::vector<platform::HostEntry> entries = platform::ListDirectory(dir_).value_or({});
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
};

TEST_F(PoiHandleTest, ChangesReachTheDiskAndTheFileStaysReadableByOthers) {
  fw::CRef<CPOIFile> file = Populated();
  fw::CRef<CPOIFile> other = testing::ValueOf(CPOIFile::Open(Path("f.ppi")));
  EXPECT_EQ(DescribeFile(*other), DescribeFile(*file));
  // While `other` holds the file no one may write it; both stay usable.
  const platform::Result<bool> held = file->Change([](CPoiDatabase&) { return true; });
  EXPECT_EQ(held.status().code(), platform::StatusCode::kBusy) << held.status().ToString();
  EXPECT_TRUE(file->is_open());
  EXPECT_TRUE(testing::Ok(other->Close()));
  EXPECT_TRUE(testing::Changed(file->Change([](CPoiDatabase&) { return true; })));
}

TEST_F(PoiHandleTest, AFileLeftOpenByAWriterIsRefused) {
  ASSERT_TRUE(testing::Ok(Fresh()->Close()));
  std::string bytes = Bytes(Path("f.ppi"));
  bytes[4] = 1;
  Put(Path("f.ppi"), bytes);
  // The open must fail, and its status must name the file so the caller can tell which one was
  // refused.
  const platform::Result<fw::CRef<CPOIFile>> opened = CPOIFile::Open(Path("f.ppi"));
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.status().ToString().find("f.ppi"), std::string::npos)
      << opened.status().ToString();
}

TEST_F(PoiHandleTest, CreateReplacesOnlyAFileNoOneHolds) {
  fw::CRef<CPOIFile> first = Populated();
  const std::string before = Bytes(Path("f.ppi"));
  // Create must fail while `first` holds the file and must leave its bytes untouched.
  EXPECT_FALSE(CPOIFile::Create(Path("f.ppi")).ok());
  EXPECT_EQ(Bytes(Path("f.ppi")), before);
  EXPECT_TRUE(testing::Ok(first->Close()));
  fw::CRef<CPOIFile> second = testing::ValueOf(CPOIFile::Create(Path("f.ppi")));
  EXPECT_EQ(DescribeFile(*second), "");
  // Only f.ppi may remain: the temporary file Create wrote under a sibling name was renamed into
  // place.
  EXPECT_EQ(Folder(), std::vector<std::string>{"f.ppi"});
}

TEST_F(PoiHandleTest, RebuildingWithNoNewValuesChangesNothingThatReadsBack) {
  // Rebuild replaces the file by name, so its extension must make no difference.
  for (const std::string name : {"f.ppi", "f.dat"}) {
    fw::CRef<CPOIFile> file = Populated(name);
    const std::string before = DescribeFile(*file);
    ASSERT_TRUE(testing::Ok(file->Rebuild({}, {2025, 1, 1})));
    EXPECT_EQ(DescribeFile(*file), before) << name;
    fw::CRef<CPOIFile> reopened = testing::ValueOf(CPOIFile::Open(Path(name)));
    EXPECT_EQ(DescribeFile(*reopened), before) << name;
  }
  // Both rebuilds removed or committed their temporary files, so nothing else is left.
  EXPECT_EQ(Folder(), (std::vector<std::string>{"f.dat", "f.ppi"}));
}

TEST_F(PoiHandleTest, RebuildingAppliesTheChangeToItsTypeOnly) {
  fw::CRef<CPOIFile> file = Populated();
  TypeOverride change;
  // Type 1 is "Work/Lyon" from Populated; type 0 must come through unchanged.
  change.type = 1;
  change.part2 = u"Grenoble";
  change.label = u"Bureau";
  change.folder_icon = Pattern(32, 9);
  ASSERT_TRUE(testing::Ok(file->Rebuild(change, {2025, 1, 1})));
  ASSERT_TRUE(testing::Ok(file->Read([&](CPoiDatabase& db) {
    EXPECT_EQ(db.TypeInternalName(0), "Home!\"%&Paris");
    EXPECT_EQ(db.TypeInternalName(1), "Work!\"%&Grenoble");
    EXPECT_EQ(fw::WideToUtf8(TypeLabel(db, 0, u"INT")), "Maison");
    EXPECT_EQ(fw::WideToUtf8(TypeLabel(db, 1, u"INT")), "Bureau");
    EXPECT_EQ(FolderIcon(db, 1)->width(), 16);
    // The large icon keeps what Populated gave type 1: seed 50 + 1 = 51.
    EXPECT_EQ(TypeIcon(db, 1, 1)->pixels(), Pattern(23, 51)->pixels());
    // The rebuild carries every POI over, and the six odd-numbered ones belong to type 1.
    EXPECT_EQ(db.CountPois(1, kWorldBox), 6u);
  })));
}

TEST_F(PoiHandleTest, ARebuildThatCannotCarryATypeOverLeavesTheFileAlone) {
  fw::CRef<CPOIFile> file = Populated();
  // This internal name was not built by ComposeInternalName, so a rebuild cannot split it into its
  // two parts.
  AddType(*file, "no separator", u"Other", 3);
  const std::string before = Bytes(Path("f.ppi"));
  const platform::Status refused = file->Rebuild({}, {2025, 1, 1});
  EXPECT_NE(refused.ToString().find("separator"), std::string::npos) << refused.ToString();
  // New parts for that type make it possible.
  TypeOverride named;
  named.type = 2;
  // Naming the type without giving parts still leaves the name unusable, so the rebuild fails and
  // the file stays as it was.
  EXPECT_FALSE(testing::Ok(file->Rebuild(named, {2025, 1, 1})));
  EXPECT_EQ(Bytes(Path("f.ppi")), before);
  // A reader elsewhere also keeps the file as it is.
  fw::CRef<CPOIFile> other = testing::ValueOf(CPOIFile::Open(Path("f.ppi")));
  named.part1 = u"a";
  named.part2 = u"b";
  // With both parts given, the rebuild is now refused only because `other` holds the file.
  EXPECT_EQ(file->Rebuild(named, {2025, 1, 1}).code(), platform::StatusCode::kBusy);
  EXPECT_EQ(Bytes(Path("f.ppi")), before);
  EXPECT_EQ(Folder(), std::vector<std::string>{"f.ppi"});
  EXPECT_TRUE(testing::Ok(other->Close()));
  // Once the reader is gone, the rebuild goes through and type 2 takes its name from the parts "a"
  // and "b".
  EXPECT_TRUE(testing::Ok(file->Rebuild(named, {2025, 1, 1})));
  EXPECT_TRUE(testing::Ok(
      file->Read([](CPoiDatabase& db) { EXPECT_EQ(db.TypeInternalName(2), "a!\"%&b"); })));
}

}  // namespace
}  // namespace poi
