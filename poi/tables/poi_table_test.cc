/*
 * Tests the quadtree POI table: its split arithmetic and box descent, the node records a flush
 * writes to the file, number reuse after a delete, damaged counts surfacing as CStorageError, and
 * walks and counts checked against a plain set of points. The fixture opens a block store in a
 * temp folder, then an object store over it, then a fresh table. Node and SetCount flush first, so
 * the bytes they read or patch in the store match the table's state. TearDown drops the table
 * before it closes the streams.
 */
#include "poi/tables/poi_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "poi/container/block_store.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"

namespace poi {
namespace {

// Two of these ranges would overflow int32 if their ends were added directly (-2147483647 +
// -2000000000), so the expected values come out only if SplitValue avoids that sum; the short
// negative ranges pin where it splits tiny ranges.
TEST(Quadtree, SplitsWithoutOverflowAndKeepsTheEastEdgeInTheUpperHalf) {
  EXPECT_EQ(SplitValue(-1799999999, 1800000000), 0);
  EXPECT_EQ(SplitValue(2000000000, 2147483647), 2073741823);
  EXPECT_EQ(SplitValue(-2147483647, -2000000000), -2073741824);
  EXPECT_EQ(SplitValue(-3, -2), -2);
  EXPECT_EQ(SplitValue(-3, 0), -2);
  Box box = kWorldBox;
  int levels = 0;
  // Descending toward x = 1800000000 must pick an eastern quadrant (bit 0 set) at every level
  // until the box's x range is one value, which takes 33 levels from the world box.
  while (box.x0 != box.x1) {
    ASSERT_EQ(DescendQuadrant(&box, 1800000000, 0) & 1, 1) << "level " << levels;
    ++levels;
  }
  EXPECT_EQ(box.x0, 1800000000);
  EXPECT_EQ(levels, 33);
  // A one-value axis has only its upper half.
  EXPECT_TRUE(QuadrantBox(box, 0).IsEmpty());
  // Quadrants 0 and 2 have bit 0 clear, the lower x half, which a one-value x range lacks.
  EXPECT_TRUE(QuadrantBox(box, 2).IsEmpty());
  EXPECT_FALSE(QuadrantBox(box, 3).IsEmpty());
}

class PoiTableTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    streams_ = testing::ValueOf(CBlockStore::Create(Path("t.ppi")));
    store_ = CObjectStore::Create(streams_);
    table_ = CPoiTable::Create(store_.get(), {{-1, false}, {0, false}}, 0);
  }
  void TearDown() override {
    table_.reset();
    streams_->Close();
    TempFolderTest::TearDown();
  }
  uint32_t Add(int32_t x, int32_t y) { return table_->Add(x, y, {}, {{'n'}}); }
  // Node `number` as the file holds it after a flush: entries, count, leaf.
  std::vector<int32_t> Node(uint32_t number) {
    table_->Flush();
    // The table header holds the node store's address at byte 20, and that store holds the node
    // array's address at byte 20; each node is 24 bytes of six int32 fields, numbered from 1, so
    // node n is record n - 1.
    uint8_t header[44], node_store[28], bytes[24];
    store_->Read(table_->address(), 44, header);
    store_->Read(Address::Load(header + 20), 28, node_store);
    CFixedArray nodes = CFixedArray::Open(store_.get(), Address::Load(node_store + 20), 24);
    nodes.Read(number - 1, 1, bytes);
    std::vector<int32_t> out;
    for (int i = 0; i < 6; ++i) out.push_back(LoadI32(bytes + 4 * i));
    return out;
  }
  // Writes `count` into node `number` in the file, as damage would.
  void SetCount(uint32_t number, int32_t count) {
    table_->Flush();
    uint8_t header[44], node_store[28], bytes[24];
    store_->Read(table_->address(), 44, header);
    store_->Read(Address::Load(header + 20), 28, node_store);
    CFixedArray nodes = CFixedArray::Open(store_.get(), Address::Load(node_store + 20), 24);
    nodes.Read(number - 1, 1, bytes);
    // Byte 16 is the fifth field, the count.
    StoreI32(bytes + 16, count);
    nodes.Write(number - 1, 1, bytes);
  }
  fw::CRef<CBlockStore> streams_;
  fw::CRef<CObjectStore> store_;
  std::unique_ptr<CPoiTable> table_;
};

TEST_F(PoiTableTest, AFifthPoiSplitsAFullLeafByQuadrant) {
  Add(-10, -10);  // quadrant 0
  Add(10, -10);   // 1
  Add(-10, 10);   // 2
  Add(20, 20);    // 3
  // Four POIs, one per quadrant, fit in the root leaf: POI numbers 0-3 as entries, count 4, leaf
  // flag 1.
  EXPECT_EQ(Node(1), (std::vector<int32_t>{0, 1, 2, 3, 4, 1}));
  Add(30, 30);  // 3 again
  // The fifth overflows the root, which becomes an inner node whose entries are child nodes 2-5 in
  // quadrant order, with count 5 for all POIs below it and leaf flag 0; node 5 holds POIs 3 and 4.
  EXPECT_EQ(Node(1), (std::vector<int32_t>{2, 3, 4, 5, 5, 0}));
  EXPECT_EQ(Node(2), (std::vector<int32_t>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(Node(3), (std::vector<int32_t>{1, 0, 0, 0, 1, 1}));
  EXPECT_EQ(Node(4), (std::vector<int32_t>{2, 0, 0, 0, 1, 1}));
  EXPECT_EQ(Node(5), (std::vector<int32_t>{3, 4, 0, 0, 2, 1}));
  EXPECT_EQ(table_->Find(30, 30), 4);
  // A point with no POI gives -1.
  EXPECT_EQ(table_->Find(30, 31), -1);
}

TEST_F(PoiTableTest, DeletingFreesEmptyNodesAndReusesTheNumber) {
  for (int i = 0; i < 5; ++i) Add(100 * i + 1, 100 * i + 1);
  const uint32_t before = table_->PoiCount();
  ASSERT_TRUE(table_->Delete(201, 201));
  // A second delete of the same point finds nothing and returns false.
  EXPECT_FALSE(table_->Delete(201, 201));
  EXPECT_EQ(table_->PoiCount(), before - 1);
  // The deleted POI was number 2, at (201, 201), so the next add takes number 2 again, and its
  // value item is the one just added.
  EXPECT_EQ(Add(-5, -5), 2u);
  EXPECT_EQ(table_->ValueItem(0, 2), std::vector<uint8_t>{'n'});
  EXPECT_EQ(table_->PoiCount(), before);
}

// A damaged count at the end of its range is reported, never stepped past.
TEST_F(PoiTableTest, ACountThatCannotMoveIsReportedAsDamage) {
  for (int i = 0; i < 5; ++i) Add(100 * i + 1, 100 * i + 1);
  for (const int32_t count : {INT32_MAX, INT32_MIN}) {
    // The root count is set to each end of the int32 range; adding under INT32_MAX or deleting
    // under INT32_MIN would have to step past it, so the table reopened from the file must throw
    // instead.
    SetCount(1, count);
    std::unique_ptr<CPoiTable> opened = CPoiTable::Open(store_.get(), table_->address());
    if (count == INT32_MAX) {
      EXPECT_THROW(opened->Add(7, 7, {}, {{'n'}}), CStorageError);
    } else {
      EXPECT_THROW(opened->Delete(201, 201), CStorageError);
    }
  }
}

// Walks, counts and deletes agree with a plain list of the points, in the
// table that made them and in the table opened again, which reads its tree and
// coordinates on demand (here partly from changes the block cache still holds).
TEST_F(PoiTableTest, WalksAndCountsMatchABruteForceModel) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> near(-2000, 2000);
  std::set<std::pair<int32_t, int32_t>> points;
  // Draws until there are 3000 distinct points; when the set size is a multiple of 500 or 700, x
  // is offset from kWorldBox.x1 or y from kWorldBox.y0 instead.
  while (points.size() < 3000) {
    // Clustered points make deep trees; a few land on the world's edges.
    const int32_t x =
        points.size() % 500 == 0 ? kWorldBox.x1 - static_cast<int32_t>(points.size()) : near(rng);
    const int32_t y =
        points.size() % 700 == 0 ? kWorldBox.y0 + static_cast<int32_t>(points.size()) : near(rng);
    if (points.insert({x, y}).second) Add(x, y);
  }
  int deleted = 0;
  // Deletes every third point in set order, 800 in all; the advance is clipped so the iterator
  // never passes end().
  for (auto it = points.begin(); it != points.end() && deleted < 800; ++deleted) {
    ASSERT_TRUE(table_->Delete(it->first, it->second));
    it = points.erase(it);
    std::advance(it, std::min<size_t>(2, std::distance(it, points.end())));
  }
  EXPECT_EQ(table_->PoiCount(), points.size());
  // The world box, a box around the origin, a single-point box and a thin column, then 40 random
  // boxes with ordered corners.
  std::vector<Box> boxes = {kWorldBox, {-100, -100, 100, 100}, {0, 0, 0, 0}, {5, -3000, 6, 3000}};
  for (int i = 0; i < 40; ++i) {
    const int32_t a = near(rng), b = near(rng), c = near(rng), d = near(rng);
    boxes.push_back({std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)});
  }
  for (const bool reopened : {false, true}) {
    if (reopened) {
      // Flush writes the changes before the table is opened again from its address.
      table_->Flush();
      table_ = CPoiTable::Open(store_.get(), table_->address());
    }
    for (const Box& box : boxes) {
      std::set<std::pair<int32_t, int32_t>> seen;
      table_->Walk(box, [&](uint32_t, int32_t x, int32_t y) {
        // A walk must report each POI once.
        EXPECT_TRUE(seen.insert({x, y}).second);
        return true;
      });
      std::set<std::pair<int32_t, int32_t>> expected;
      for (const auto& p : points) {
        if (box.Contains(p.first, p.second)) expected.insert(p);
      }
      EXPECT_EQ(seen, expected) << (reopened ? "reopened" : "as made");
      EXPECT_EQ(table_->Count(box), expected.size());
    }
  }
  int visited = 0;
  // Walk stops as soon as the callback returns false and then returns false itself, after exactly
  // 10 visits.
  EXPECT_FALSE(table_->Walk(kWorldBox, [&](uint32_t, int32_t, int32_t) { return ++visited < 10; }));
  EXPECT_EQ(visited, 10);
}

}  // namespace
}  // namespace poi
