// Files of 200 000 POIs: what only shows once a file outgrows the caches and
// walks gather their reads from scattered places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "poi/container/test_support.h"
#include "poi/database/poi_database.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"

namespace poi {
namespace {

constexpr uint32_t kPois = 200000;

// "G", seven digits, 52 "g": names of 60 bytes, so two stored names fill a
// block exactly and a name never crosses one.
std::string Name(uint32_t i) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "G%07u", i);
  return digits + std::string(52, 'g');
}

// The number a name was made from, or -1.
int64_t NumberOf(const std::string& name) {
  if (name.size() != 60 || name[0] != 'G') return -1;
  return std::stoll(name.substr(1, 7));
}

struct Place {
  int32_t x, y;
};

class LargeFileTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int32_t> xs(kWorldBox.x0, kWorldBox.x1),
        ys(kWorldBox.y0, kWorldBox.y1);
    places_.resize(kPois);
    for (Place& p : places_) p = {xs(rng), ys(rng)};
    ASSERT_TRUE(testing::Ok(CreatePoiFile(Path("p.ppi"))));
    auto db = Open(false);
    AddSampleType(*db, "T");
    for (uint32_t i = 0; i < kPois; ++i)
      ASSERT_TRUE(db->AddPoi(0, places_[i].x, places_[i].y, SampleValues(Name(i))));
    db->Close();
  }
  std::unique_ptr<CPoiDatabase> Open(bool read_only) {
    auto db = testing::ValueOf(OpenPoiDatabase(Path("p.ppi"), read_only));
    return db;
  }
  // Walks `box` in a file opened afresh, reading names only, as remove-by-name
  // does; counts the POIs whose name is not their own.
  size_t ForeignNames(const Box& box, std::vector<bool>* seen) {
    auto db = Open(true);
    size_t foreign = 0;
    db->EnumeratePois(0, box, {"POI_NAME"}, [&](const PoiVisit& v) {
      const int64_t n = NumberOf(v.values[0] ? v.values[0]->RawText() : "");
      if (n < 0 || places_[n].x != v.x || places_[n].y != v.y) {
        ++foreign;
      } else if (seen) {
        (*seen)[n] = true;
      }
      return true;
    });
    db->Close();
    return foreign;
  }
  std::vector<Place> places_;
};

TEST_F(LargeFileTest, WalksReadingOneValueHandEveryPoiItsOwnName) {
  std::vector<bool> seen(kPois);
  EXPECT_EQ(ForeignNames(kWorldBox, &seen), 0u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kPois);
  // Walks over parts of the world batch other POIs together.
  for (int64_t slice = 0; slice < 8; ++slice) {
    const auto x0 = static_cast<int32_t>(kWorldBox.x0 + slice * 450000000);
    EXPECT_EQ(ForeignNames({x0, kWorldBox.y0, x0 + 449999999, kWorldBox.y1}, nullptr), 0u)
        << "slice " << slice;
  }

  // Removing by name removes that POI and no other.
  auto db = Open(false);
  ASSERT_TRUE(db->RemovePoiByName(0, fw::Utf8ToWide(Name(13807))));
  db->Close();
  std::vector<bool> left(kPois);
  EXPECT_EQ(ForeignNames(kWorldBox, &left), 0u);
  EXPECT_FALSE(left[13807]);
  EXPECT_EQ(std::count(left.begin(), left.end(), true), kPois - 1);
}

}  // namespace
}  // namespace poi
