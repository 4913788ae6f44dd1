/*
 * Tests the POI database end to end on files in a temporary folder: creating a file, adding types,
 * layers and POIs, reopening read-only or for writing, walking and counting POIs in boxes,
 * removing them, and recovering from or refusing damaged and interrupted files. The fixture's
 * Fresh creates a file and reopens it for writing, Reopen opens an existing file, and All lists
 * every POI of a type in a box with its name. Several tests patch bytes or structures of a closed
 * file and then reopen it to see what the database makes of the change.
 */
#include "poi/database/poi_database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <random>

#include "poi/container/block_store.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"

namespace poi {
namespace {

class PoiDatabaseTest : public testing::TempFolderTest {
 protected:
  std::unique_ptr<CPoiDatabase> Fresh(const std::string& name = "p.ppi") {
    EXPECT_TRUE(testing::Ok(CreatePoiFile(Path(name))));
    return Reopen(false, name);
  }
  std::unique_ptr<CPoiDatabase> Reopen(bool read_only, const std::string& name = "p.ppi") {
    auto db = testing::ValueOf(OpenPoiDatabase(Path(name), read_only));
    return db;
  }
  struct Seen {
    int32_t x, y;
    std::string name;
  };
  static std::vector<Seen> All(CPoiDatabase& db, uint32_t t, const Box& box = kWorldBox) {
    std::vector<Seen> out;
    db.EnumeratePois(t, box, {"POI_NAME", "NO_SUCH"}, [&](const PoiVisit& v) {
      EXPECT_FALSE(v.values[1]);
      out.push_back({v.x, v.y, v.values[0] ? v.values[0]->RawText() : "<none>"});
      return true;
    });
    return out;
  }
};

// Byte 4 starts at zero; the refusal test below sets it to 1 to mark a file left open by a writer.
// The last eight bytes hold a value that must be a multiple of 128 and equal the block count times
// 128.
TEST_F(PoiDatabaseTest, NewFileHoldsTheStoreStreamsTablesAndTrailer) {
  ASSERT_TRUE(testing::Ok(CreatePoiFile(Path("p.ppi"))));
  const std::string bytes = Bytes(Path("p.ppi"));
  ASSERT_GT(bytes.size(), 16u + 8);
  EXPECT_EQ(bytes[4], 0);
  uint64_t map = 0;
  memcpy(&map, bytes.data() + bytes.size() - 8, 8);
  EXPECT_EQ(map % 128, 0u);
  auto streams = testing::ValueOf(OpenContainer(Path("p.ppi"), true));
  auto* block = static_cast<CBlockStore*>(streams.get());
  EXPECT_EQ(map, uint64_t{block->block_count()} * 128);
  EXPECT_EQ(streams->StreamLength(0), 36u);
  EXPECT_GT(streams->LastStream(), 63);
  // Opens the database straight on the checked streams, without OpenPoiDatabase, to see that a new
  // file has no types and no layers.
  auto db = CPoiDatabase::Open(CObjectStore::Open(streams), Path("p.ppi"));
  EXPECT_EQ(db->TypeCount(), 0u);
  EXPECT_EQ(db->LayerCount(), 0u);
  db->Close();
}

TEST_F(PoiDatabaseTest, TypesLayersAndPoisRoundTripAndReopeningChangesNoByte) {
  {
    auto db = Fresh();
    const uint32_t t = AddSampleType(*db, "Home!\"%&Paris");
    EXPECT_EQ(t, 0u);
    ASSERT_TRUE(db->AddPoi(t, 23522000, 488566000, SampleValues("Eiffel", "tower")));
    ASSERT_TRUE(db->AddPoi(t, -1, -2, SampleValues("Null island")));
    db->Close();
  }
  // Snapshot of the closed file. Both reopens below must leave these bytes unchanged.
  const std::string written = Bytes(Path("p.ppi"));
  for (bool read_only : {true, false}) {
    auto db = Reopen(read_only);
    ASSERT_EQ(db->TypeCount(), 1u);
    EXPECT_EQ(db->TypeInternalName(0), "Home!\"%&Paris");
    EXPECT_EQ(db->TypeEntityName(0), "USER");
    EXPECT_EQ(db->TypeFlags(0), 0x7FFFFFFFu);
    EXPECT_EQ(db->TypeLanguages(0), std::vector<std::string>{"INT"});
    const LayerInfo layer = db->Layer(db->TypeLayers(0).at(0));
    EXPECT_EQ(layer.name, "INT");
    // Packs the layer's date into one number: year 2024, month 5 and day 1 give 2024*10000 + 5*100
    // + 1 = 20240501.
    EXPECT_EQ(layer.year * 10000 + layer.month * 100 + layer.day, 20240501);
    EXPECT_EQ(layer.poi_count, 2u);
    // AddLayer always writes kWorldBox as a new layer's box.
    EXPECT_EQ(layer.box, kWorldBox);
    const auto label = db->FindAttribute(0, "TYPE_LABEL@INT");
    ASSERT_TRUE(label);
    EXPECT_EQ(db->TypeValues(0).at(label->position)->RawText(), "Label{int}");
    EXPECT_TRUE(db->FindAttribute(0, "TYPE_LABEL")->descriptive);
    EXPECT_EQ(db->AttributeMap(db->FindAttribute(0, "USER_TYPE_LABEL")->number),
              kAttributeDescriptive);
    EXPECT_EQ(db->AttributeMap(db->FindAttribute(0, "POI_CITY")->number), 6u);
    const auto pois = All(*db, 0);
    ASSERT_EQ(pois.size(), 2u);
    // One leaf: entry order.
    EXPECT_EQ(pois[0].name, "Eiffel");
    EXPECT_EQ(pois[0].x, 23522000);
    EXPECT_EQ(pois[1].name, "Null island");
    db->Close();
    EXPECT_EQ(Bytes(Path("p.ppi")), written) << (read_only ? "read-only" : "for writing");
  }
}

TEST_F(PoiDatabaseTest, EqualCoordinatesMoveEastOneUnitAtATime) {
  auto db = Fresh();
  const uint32_t t = AddSampleType(*db, "T");
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(db->AddPoi(t, 100, 200, SampleValues(name)));
  // AddPoi moves a taken coordinate east one unit at a time: "a" is stored at (100,200) as POI 0,
  // "b" finds that taken and goes to (101,200) as POI 1, and "c" goes to (102,200) as POI 2.
  EXPECT_EQ(db->FindPoi(t, 101, 200)->poi, 1u);
  EXPECT_EQ(db->FindPoi(t, 102, 200)->poi, 2u);
  // The east edge takes a POI, but nothing may be pushed past it.
  ASSERT_TRUE(db->AddPoi(t, kWorldBox.x1, 0, SampleValues("edge")));
  EXPECT_FALSE(db->AddPoi(t, kWorldBox.x1, 0, SampleValues("past the edge")));
  // One unit past the north edge is outside kWorldBox, so the POI is refused before any table is
  // touched.
  EXPECT_FALSE(db->AddPoi(t, 0, kWorldBox.y1 + 1, SampleValues("outside")));
  EXPECT_EQ(db->CountPois(t, {kWorldBox.x1, 0, kWorldBox.x1, 0}), 1u);
  // Counts a, b, c and the edge POI; both refused POIs are absent.
  EXPECT_EQ(db->CountPois(t, kWorldBox), 4u);
  db->Close();
}

TEST_F(PoiDatabaseTest, RefusesPoisTheTypeCannotTake) {
  auto db = Fresh();
  const uint32_t t = AddSampleType(*db, "T");
  auto values = SampleValues("x");
  // One value fewer than the plan stores fails the size check.
  values.pop_back();
  EXPECT_FALSE(db->AddPoi(t, 1, 1, values));
  // The count matches again, but the last value's type code differs from the stored attribute's,
  // so the POI is refused.
  values.push_back(new CTextValue(kValueUtf8Text, "not a narrow date"));
  EXPECT_FALSE(db->AddPoi(t, 1, 1, values));
  const uint32_t bare = db->AddType(1, "bare", "USER", {"INT"}, 0);
  // A type with no layer has no usable plan.
  EXPECT_FALSE(db->AddPoi(bare, 1, 1, {}));
  // A flagged choice attribute with a default makes a dimension: its layer
  // has no single table for new POIs, and a wrong level selection finds none.
  const uint32_t dim = db->AddType(1, "dim", "USER", {"INT"}, 0);
  const uint32_t choice = db->AddChoice(1, 3);
  db->AddPoiAttribute(dim, {"LEVEL", "", "", kValueUByte, {0}, static_cast<int32_t>(choice)});
  EXPECT_EQ(db->AttributeMap(db->FindAttribute(dim, "LEVEL")->number),
            kAttributeHasChoice | kAttributeDimension);
  db->AddLayer(dim, "INT", 2024, 1, 1, 0, {});
  // A dimensioned type's plan is never usable, so AddPoi refuses even a well-formed value.
  EXPECT_FALSE(db->AddPoi(dim, 1, 1, {new CIntegerValue(kValueUByte, 1)}));
  const std::vector<uint8_t> wrong = {3}, any = {255}, too_many = {0, 0};
  // WalkTables returns before visiting any table when a level is not one the dimension has or the
  // selection has the wrong length. The any-level selection matches every table, but all of them
  // are absent.
  EXPECT_EQ(db->CountPois(dim, kWorldBox, &wrong), 0u);
  EXPECT_EQ(db->CountPois(dim, kWorldBox, &too_many), 0u);
  EXPECT_EQ(db->CountPois(dim, kWorldBox, &any), 0u);
  EXPECT_EQ(db->CountPois(t, kWorldBox), 0u);
  db->Close();
}

TEST_F(PoiDatabaseTest, RemovingByNameDeletesTheFirstMatchAndItsNumberIsReused) {
  auto db = Fresh();
  const uint32_t t = AddSampleType(*db, "T");
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(db->AddPoi(t, i * 1000, i * 1000, SampleValues("p" + std::to_string(i))));
  EXPECT_TRUE(db->RemovePoiByName(t, fw::CWideString(u"p3")));
  // The name has already been removed, and "P4" differs in case from "p4", so neither call finds a
  // match.
  EXPECT_FALSE(db->RemovePoiByName(t, fw::CWideString(u"p3")));
  EXPECT_FALSE(db->RemovePoiByName(t, fw::CWideString(u"P4")));
  // DeletePoi recounts the layer from its tables, giving 6 - 1 = 5.
  EXPECT_EQ(db->Layer(0).poi_count, 5u);
  ASSERT_TRUE(db->AddPoi(t, 7, 7, SampleValues("new")));
  // The new POI takes number 3, the number freed by removing p3.
  EXPECT_EQ(db->FindPoi(t, 7, 7)->poi, 3u);
  db->Close();
  db = Reopen(true);
  EXPECT_EQ(db->CountPois(t, kWorldBox), 6u);
  EXPECT_EQ(db->Layer(0).poi_count, 6u);
  // The box's corners are inclusive, so it holds p0 at (0,0), p1 at (1000,1000) and "new" at
  // (7,7).
  const auto pois = All(*db, t, {0, 0, 1000, 1000});
  ASSERT_EQ(pois.size(), 3u);
  EXPECT_EQ(pois[0].name, "p0");
  db->Close();
}

// Walks read values a batch at a time in file order but hand them out in
// tree order, each with its own POI, however a visit treats them.
TEST_F(PoiDatabaseTest, WalksHandOutEachPoisOwnValuesInTreeOrder) {
  std::map<std::pair<int32_t, int32_t>, std::string> names;
  {
    auto db = Fresh();
    const uint32_t t = AddSampleType(*db, "T");
    std::mt19937 rng(11);
    // Uses a fixed seed so the run is the same every time. A repeated coordinate is skipped
    // instead of added, so AddPoi never moves a POI east, and every stored coordinate keys its
    // name in `names`.
    while (names.size() < 1500) {
      const int32_t x = static_cast<int32_t>(rng() % 200000),
                    y = static_cast<int32_t>(rng() % 200000);
      const std::string name = "p" + std::to_string(names.size());
      if (names.emplace(std::make_pair(x, y), name).second) {
        ASSERT_TRUE(db->AddPoi(t, x, y, SampleValues(name, name + "c")));
      }
    }
    db->Close();
  }
  auto db = Reopen(true);
  const Address address =
      db->FindPoi(0, names.begin()->first.first, names.begin()->first.second)->table;
  std::vector<std::pair<int32_t, int32_t>> tree_order;
  // Gets the order the table's own walk yields, which EnumeratePois must reproduce across its
  // batches.
  CPoiTable::Open(&db->store(), address)->Walk(kWorldBox, [&](uint32_t, int32_t x, int32_t y) {
    tree_order.emplace_back(x, y);
    return true;
  });

  std::vector<std::pair<int32_t, int32_t>> seen;
  // Holding a reference to the first POI's value makes its count above one, so the walk cannot
  // reuse that object for later POIs. The final check proves the kept value still reads the first
  // name.
  fw::CRef<CPoiValue> kept;
  EXPECT_TRUE(db->EnumeratePois(0, kWorldBox, {"POI_NAME", "NO_SUCH", "POI_COMMENT"},
                                [&](const PoiVisit& v) {
                                  const std::string& name = names.at({v.x, v.y});
                                  EXPECT_EQ(v.values.at(0)->RawText(), name);
                                  EXPECT_FALSE(v.values[1]);
                                  EXPECT_EQ(v.values.at(2)->RawText(), name + "c");
                                  if (seen.empty()) kept = v.values[0];
                                  if (seen.size() == 300) {
                                    // Runs a whole walk inside the walk at its 301st POI. The
                                    // inner walk must not disturb the outer walk's batch or the
                                    // values it hands out.
                                    EXPECT_EQ(All(*db, 0, {v.x, v.y, v.x, v.y}).at(0).name, name);
                                  }
                                  seen.emplace_back(v.x, v.y);
                                  return true;
                                }));
  EXPECT_EQ(seen, tree_order);
  EXPECT_EQ(kept->RawText(), names.at(tree_order[0]));

  int visits = 0;
  // The visitor returns false on its 700th call. That is past the first batch of 256, so the stop
  // happens inside a later, larger batch, and EnumeratePois reports the walk as unfinished.
  EXPECT_FALSE(db->EnumeratePois(0, kWorldBox, {"POI_NAME"},
                                 [&](const PoiVisit&) { return ++visits < 700; }));
  EXPECT_EQ(visits, 700);
  db->Close();
}

// Damaged values fail a walk where a walk reading POI by POI would fail: the
// POIs before the damaged one are visited first.
TEST_F(PoiDatabaseTest, AWalkMeetingDamagedValuesVisitsThePoisBeforeThem) {
  {
    auto db = Fresh();
    const uint32_t t = AddSampleType(*db, "T");
    // x = (i * 7919) % 1000 and y = i. The y values are all different, so no POI is moved and POI
    // i stays at (x, i).
    for (int i = 0; i < 600; ++i)
      ASSERT_TRUE(db->AddPoi(t, (i * 7919) % 1000, i, SampleValues("p" + std::to_string(i))));
    db->Close();
  }
  std::vector<uint32_t> tree_order;
  {
    // The end offset of the last POI's name now lies past the names.
    auto streams = testing::ValueOf(OpenContainer(Path("p.ppi"), false));
    auto store = CObjectStore::Open(streams);
    auto db = CPoiDatabase::Open(store, Path("p.ppi"));
    const Address address = db->FindPoi(0, 0, 0)->table;
    CPoiTable::Open(store.get(), address)->Walk(kWorldBox, [&](uint32_t poi, int32_t, int32_t) {
      tree_order.push_back(poi);
      return true;
    });
    // Follows the table's stored structures from its header down to the name column's end offsets.
    // The walk above recorded the tree order before the damage was made.
    uint8_t header[44], records[52], names_header[32];
    store->Read(address, 44, header);
    store->Read(Address::Load(header + 28), 52, records);
    const CFixedArray columns = CFixedArray::Open(store.get(), Address::Load(records + 36), 8);
    store->Read(columns.GetAddress(0), 32, names_header);
    CFixedArray offsets = CFixedArray::Open(store.get(), Address::Load(names_header + 12), 4);
    // Entry 600 is the end of POI 599's name, the last POI.
    offsets.SetU32(600, 0x7FFFFFFF);
    db->Close();
  }
  const size_t damaged = std::find(tree_order.begin(), tree_order.end(), 599u) - tree_order.begin();
  // The damaged POI must lie past the first batch, so the walk fails in a later batch.
  ASSERT_GT(damaged, 256u);  // past the first batch
  auto db = Reopen(true);
  size_t visits = 0;
  EXPECT_THROW(db->EnumeratePois(0, kWorldBox, {"POI_NAME"},
                                 [&](const PoiVisit& v) {
                                   EXPECT_TRUE(v.values[0]);
                                   ++visits;
                                   return true;
                                 }),
               CStorageError);
  // Exactly the POIs that come before POI 599 in tree order are visited before the walk fails.
  EXPECT_EQ(visits, damaged);
  visits = 0;
  // A walk that reads no names never meets the damaged offset, so all 600 POIs are visited.
  EXPECT_TRUE(
      db->EnumeratePois(0, kWorldBox, {"POI_DATE"}, [&](const PoiVisit&) { return ++visits > 0; }));
  EXPECT_EQ(visits, 600u);
  db->Close();
}

TEST_F(PoiDatabaseTest, LoneSurrogateInANameIsStoredAsReplacementCharacter) {
  auto db = Fresh();
  const uint32_t t = AddSampleType(*db, "T");
  // 0xDC00 is a low surrogate with no high surrogate before it.
  const char16_t name[] = {u'N', 0xDC00, 0};
  auto values = SampleValues("");
  values[0] = CTextValue::FromWide(fw::CWideString(name));
  ASSERT_TRUE(db->AddPoi(t, 5, 5, values));
  db->Close();
  db = Reopen(true);
  // U+FFFD, the replacement character, is the UTF-8 bytes EF BF BD.
  EXPECT_EQ(All(*db, t).at(0).name, "N\xEF\xBF\xBD");
  db->Close();
}

TEST_F(PoiDatabaseTest, LayerTextsComeFromTheStoreOfFilesNotNamedPpi) {
  // A file named other than .ppi is created without a layer text store.
  auto db = Fresh("p.poi");
  EXPECT_FALSE(db->HasTextStore());
  db->Close();
  // Give the file a text store, as files made elsewhere have.
  {
    auto streams = testing::ValueOf(OpenContainer(Path("p.poi"), false));
    auto store = CObjectStore::Open(streams);
    auto raw = CPoiDatabase::Open(store, Path("p.poi"));
    // Creates an empty text store and writes its address into the layer table's data, found from
    // the user root's header. Closing keeps the change.
    CLayerTextStore texts = CLayerTextStore::Create(store.get());
    uint8_t header[68];
    store->Read(store->user_root(), 68, header);
    uint8_t b[8];
    texts.address().Store(b);
    const Address layers = Address::Load(header + 20);
    store->Write({layers.stream, layers.offset + 76}, 8, b);
    raw->Close();
  }
  db = Reopen(false, "p.poi");
  ASSERT_TRUE(db->HasTextStore());
  AddSampleType(*db, "T");
  // AddLayer appends two empty texts for each layer when the file has a text store, so both texts
  // of layer 0 read back empty.
  EXPECT_EQ(db->LayerText(0, false), "");
  EXPECT_EQ(db->LayerText(0, true), "");
  db->Close();
}

TEST_F(PoiDatabaseTest, TextStoreRepacksWhenTheDataOutgrowsItsEntries) {
  auto streams = testing::ValueOf(CBlockStore::Create(Path("s.ppi")));
  auto store = CObjectStore::Create(streams);
  // Split 27: texts up to 2^27 - 1 bytes, data up to 31 bytes.
  CLayerTextStore texts = CLayerTextStore::Create(store.get(), 27);
  for (const char* t : {"banana", "apple", "banana", "cherry", "apple"})
    ASSERT_TRUE(texts.Append(t));
  // The five texts take 6 + 5 + 6 + 6 + 5 = 28 bytes of data. Repeated texts are each stored
  // again.
  EXPECT_EQ(texts.DataLength(), 28u);
  ASSERT_TRUE(texts.Append("fig"));   // 28 + 3 = 31 fits
  // 31 + 4 = 35 would pass the 31-byte limit, so the store first repacks each distinct text once.
  // That gives apple, banana, cherry, fig and kiwi, 5 + 6 + 6 + 3 + 4 = 24 bytes.
  ASSERT_TRUE(texts.Append("kiwi"));  // repacks first
  EXPECT_EQ(texts.DataLength(), std::string("applebananacherryfigkiwi").size());
  const char* expected[] = {"banana", "apple", "banana", "cherry", "apple", "fig", "kiwi"};
  for (uint32_t e = 0; e < 7; ++e) EXPECT_EQ(texts.Text(e), expected[e]);
  // Forty bytes are over the 31-byte limit even after repacking, so Append refuses them.
  EXPECT_FALSE(texts.Append(std::string(40, 'x')));
  streams->Close();
}

// A writer killed in the middle of a session leaves its writer flag, which
// readers that know no journal refuse, and its journal, with which the next
// open rolls the file back to where the session began.
TEST_F(PoiDatabaseTest, AWriterKilledMidSessionIsRolledBackAtTheNextOpen) {
  {
    auto db = Fresh();
    AddSampleType(*db, "T");
    ASSERT_TRUE(db->AddPoi(0, 5, 5, SampleValues("kept")));
    db->Close();
  }
  // The child writes one byte to this pipe once its changes have reached the file. The parent
  // blocks on it, so the kill always lands mid-session.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child loops until it is killed. It returns only through _exit, which skips destructors and
  // exit handlers inherited from the test process.
  if (child == 0) {
    close(ready[0]);
    auto db = testing::ValueOf(OpenPoiDatabase(Path("p.ppi"), false));
    if (!db) _exit(2);
    for (int i = 0;; ++i) {
      db->AddPoi(0, i % 100000, i / 100000, SampleValues("poi"));
      // By POI 20000 the session has written well past the file's first state. Flushing puts
      // changed blocks on disk while the session stays open.
      if (i == 20000) {
        db->Flush();  // changed blocks reach the file too
        if (write(ready[1], "x", 1) != 1) _exit(3);
      }
    }
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // SIGKILL cannot be caught, so the writer never clears its flag or removes its journal.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(CheckContainer(Path("p.ppi"), nullptr), ContainerCheck::kWriterFlag);
  EXPECT_TRUE(platform::PathExists(JournalPath(Path("p.ppi"))));

  // The read-only open sees the writer flag, rolls the file back with the journal and checks it
  // again. The file is then clean and the journal is gone.
  auto db = Reopen(true);
  ASSERT_TRUE(db);
  EXPECT_EQ(CheckContainer(Path("p.ppi"), nullptr), ContainerCheck::kOk);
  EXPECT_FALSE(platform::PathExists(JournalPath(Path("p.ppi"))));
  const std::vector<Seen> all = All(*db, 0);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "kept");
  db->Close();
}

// A flagged file without a journal (its writer knew none) stays refused.
TEST_F(PoiDatabaseTest, AFlaggedFileWithoutAJournalIsRefused) {
  {
    auto db = Fresh();
    AddSampleType(*db, "T");
    db->Close();
  }
  std::string bytes = Bytes(Path("p.ppi"));
  // Sets the writer flag by hand, with no journal beside the file.
  bytes[4] = 1;
  Put(Path("p.ppi"), bytes);
  const platform::Result<std::unique_ptr<CPoiDatabase>> opened =
      OpenPoiDatabase(Path("p.ppi"), true);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.status().ToString().find("left open by a writer"), std::string::npos)
      << opened.status().ToString();
  // The refused open must leave the file untouched.
  EXPECT_EQ(Bytes(Path("p.ppi")), bytes);
}

TEST_F(PoiDatabaseTest, DamagedDatabaseStructuresAreRefusedWithTheFileNamed) {
  {
    auto db = Fresh();
    AddSampleType(*db, "T");
    db->Close();
  }
  auto streams = testing::ValueOf(OpenContainer(Path("p.ppi"), false));
  {
    auto store = CObjectStore::Open(streams);
    // Points the user root at stream 9999, so the database's structures cannot be read from it.
    store->SetUserRoot({9999, 0});
    store->Close();
  }
  const platform::Result<std::unique_ptr<CPoiDatabase>> opened =
      OpenPoiDatabase(Path("p.ppi"), true);
  ASSERT_FALSE(opened.ok());
  // OpenPoiDatabase turns the storage error raised while opening into a kCorrupt status that names
  // the file.
  EXPECT_EQ(opened.status().code(), platform::StatusCode::kCorrupt) << opened.status().ToString();
  EXPECT_NE(opened.status().ToString().find("p.ppi"), std::string::npos)
      << opened.status().ToString();
}

}  // namespace
}  // namespace poi
