/*
 * Tests the resource database end to end. Databases built by the writer are opened from memory or
 * from disk, then checked for round trips across codecs and block sizes, case rules, large tables,
 * comparison counts, caching, and blocks read per lookup. Other tests check the statuses and
 * raised errors for malformed content and failing file operations. The malformed cases patch the
 * writer's raw content by following the offsets it lays out, then wrap the result in a block
 * container.
 */
#include "storage/resource_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/resource_db_writer.h"
#include "platform/byte_order.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "storage/data_error.h"
#include "storage/error_capture.h"
#include "storage/memory_stream.h"

namespace fw {
namespace {

using formats::BlockCodec;
using formats::KeyValues;
using formats::ResourceDbWriter;

// Keys are KLB_TEXT_ followed by i * 7919 % count. 7919 is prime and no count used here is a
// multiple of it, so each number below count appears once, in scrambled order; with count 300, i =
// 1 gives 119. Values carry a two-byte UTF-8 character and 0 to 12 trailing '!' so their lengths
// vary, and an encoding pair comes first.
KeyValues LanguagePairs(int count) {
  KeyValues pairs{{"encoding", "UTF-8"}};
  for (int i = 0; i < count; ++i) {
    pairs.emplace_back("KLB_TEXT_" + std::to_string(i * 7919 % count),
                       "Texte num\xc3\xa9ro " + std::to_string(i) + std::string(i % 13, '!'));
  }
  return pairs;
}

// Two keys that differ only in case, plus an empty key, so that exact key matching is exercised.
const KeyValues kSkin = {
    {"BLACK", "(0, 0, 0)"}, {"KLB_NEXT_BUTTON_X", "400"}, {"Black", "lower"}, {"", "empty key"}};

// Opens the bytes under the name Kelbrin.rdb, which the failure tests expect in statuses; on
// failure, why (when given) receives the status.
CRef<CResourceDatabase> OpenBytes(const std::vector<uint8_t>& file,
                                  platform::Status* why = nullptr) {
  CRef<CResourceDatabase> db(new CResourceDatabase);
  CRef<CStream> stream(new CMemoryStream(file.data(), file.size()));
  platform::Status opened =
      db->OpenStream(stream, "Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget);
  if (!opened.ok()) {
    if (why) *why = std::move(opened);
    return nullptr;
  }
  return db;
}

// The table, or null when it does not open.
CRef<CStringTable> TableOf(CResourceDatabase* db, const char* name) {
  platform::Result<CRef<CStringTable>> table = db->OpenStringTable(name);
  if (!table.ok()) return nullptr;
  return *table;
}

// The key count is compared too, so a table holding extra keys fails as well as one missing a key.
void ExpectAllKeys(CResourceDatabase* db, const std::string& name, const KeyValues& pairs) {
  CRef<CStringTable> table = TableOf(db, name.c_str());
  ASSERT_TRUE(table) << name;
  EXPECT_EQ(table->KeyCount(), pairs.size());
  for (const auto& [key, text] : pairs) {
    bool found = false;
    CNarrowString value = table->Lookup(CNarrowString(key), &found);
    EXPECT_TRUE(found) << name << " " << key;
    EXPECT_EQ(std::string(value.View()), text) << name << " " << key;
  }
}

TEST(ResourceDatabase, RoundTripsEveryCodecAndBlockSize) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("klb_english.xml", LanguagePairs(300), nullptr));
  ASSERT_TRUE(writer.AddStringTable("klb_PND.skn", kSkin, nullptr));
  ASSERT_TRUE(writer.AddStringTable("empty.xml", {}, nullptr));
  // Nine containers are built from one writer: each codec with each block size.
  for (BlockCodec codec : {BlockCodec::kZlib, BlockCodec::kBitLz, BlockCodec::kMixed}) {
    for (uint32_t block : {512u, 4096u, 65536u}) {
      platform::Status why;
      CRef<CResourceDatabase> db = OpenBytes(writer.Write({block, codec, 0}), &why);
      ASSERT_TRUE(db) << why.ToString();
      EXPECT_TRUE(db->ReadOnly());
      EXPECT_EQ(db->EntryCount(), 3u);
      ExpectAllKeys(db.get(), "klb_english.xml", LanguagePairs(300));
      ExpectAllKeys(db.get(), "klb_PND.skn", kSkin);
      ExpectAllKeys(db.get(), "empty.xml", {});
    }
  }
}

// Catalog names match in any case, while keys inside a table match exactly.
TEST(ResourceDatabase, CatalogIgnoresCaseButKeysDoNot) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("klb_english.xml", LanguagePairs(20), nullptr));
  ASSERT_TRUE(writer.AddStringTable("klb_PND.skn", kSkin, nullptr));
  CRef<CResourceDatabase> db = OpenBytes(writer.Write({4096, BlockCodec::kMixed, 0}));
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->ContainsEntry("KLB_ENGLISH.XML"));
  EXPECT_TRUE(db->ContainsEntry("Klb_Pnd.Skn"));
  EXPECT_FALSE(db->ContainsEntry("klb_french.xml"));
  // A missing name yields a none location rather than a raised error.
  EXPECT_TRUE(db->EntryTableLocation("klb_german.xml").IsNone());
  EXPECT_FALSE(db->EntryTableLocation("klb_english.xml").IsNone());
  const platform::Status absent = db->OpenStringTable("klb_german.xml").status();
  EXPECT_EQ(absent.code(), platform::StatusCode::kNotFound) << absent.ToString();
  EXPECT_EQ(absent.file(), "Kelbrin.rdb");

  CRef<CStringTable> skin = TableOf(db.get(), "KLB_PND.SKN");
  ASSERT_TRUE(skin);
  // found starts true so the expectation below sees Lookup clear it for a key that differs only in
  // case.
  bool found = true;
  EXPECT_TRUE(skin->Lookup("black", &found).IsEmpty());
  EXPECT_FALSE(found);
  EXPECT_EQ(std::string(skin->Lookup("Black", &found).View()), "lower");
  EXPECT_TRUE(found);
  EXPECT_EQ(std::string(skin->Lookup("BLACK", &found).View()), "(0, 0, 0)");
}

TEST(ResourceDatabase, WideOffsetsAndLargeTables) {
  // More than 65 535 keys: 32-bit string numbers, 32-bit record numbers and
  // 32-bit pool offsets, besides a small table forced to 32-bit offsets.
  KeyValues big;
  for (int i = 0; i < 70000; ++i) big.emplace_back("k" + std::to_string(i), std::to_string(i * 3));
  for (bool force : {false, true}) {
    ResourceDbWriter writer;
    writer.ForceWideOffsets(force);
    ASSERT_TRUE(writer.AddStringTable("skin.skn", kSkin, nullptr));
    // With force on, only the small table is written, so wide offsets are tested without the
    // 70,000-key table.
    if (!force) {
      ASSERT_TRUE(writer.AddStringTable("big.xml", big, nullptr));
    }
    CRef<CResourceDatabase> db = OpenBytes(writer.Write({65536, BlockCodec::kZlib, 0}));
    ASSERT_TRUE(db);
    ExpectAllKeys(db.get(), "skin.skn", kSkin);
    if (!force) {
      CRef<CStringTable> table = TableOf(db.get(), "big.xml");
      ASSERT_TRUE(table);
      // 65535 and 65536 sit on either side of the 16-bit limit.
      for (int i : {0, 1, 9999, 65535, 65536, 69999}) {
        bool found = false;
        EXPECT_EQ(
            std::string(
                table->Lookup(CNarrowString(("k" + std::to_string(i)).c_str()), &found).View()),
            std::to_string(i * 3));
        EXPECT_TRUE(found);
      }
    }
  }
}

TEST(ResourceDatabase, SmallIndexesDecideWithoutBisection) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("one", {{"m", "1"}}, nullptr));
  ASSERT_TRUE(writer.AddStringTable("two", {{"b", "B"}, {"a", "A"}}, nullptr));
  CRef<CResourceDatabase> db = OpenBytes(writer.Write({512, BlockCodec::kMixed, 0}));
  ASSERT_TRUE(db);
  struct Case {
    const char* table;
    const char* key;
    bool found;
    uint64_t comparisons;
  } cases[] = {
      {"one", "m", true, 1}, {"one", "a", false, 1}, {"one", "z", false, 1},
      {"two", "a", true, 1}, {"two", "b", true, 2},  {"two", "ab", false, 2},
  };
  // TableOf opens a fresh table per case, so Comparisons counts only this lookup. One key needs
  // one comparison; in the two-key table, a is decided after one comparison, and b and ab after
  // two.
  for (const Case& c : cases) {
    CRef<CStringTable> table = TableOf(db.get(), c.table);
    ASSERT_TRUE(table);
    bool found = false;
    table->Lookup(c.key, &found);
    EXPECT_EQ(found, c.found) << c.table << " " << c.key;
    EXPECT_EQ(table->Index()->Comparisons(), c.comparisons) << c.table << " " << c.key;
  }
}

TEST(ResourceDatabase, SearchesFromKeptKeysMakeTheSameProbesAndFindTheSame) {
  // Short keys are kept in memory once probed, long ones never: both kinds,
  // keys of 38 to 41 bytes around the longest kept, present and absent,
  // searched twice.
  const std::string prefixes[] = {"K", std::string(45, 'L'), "K", std::string(37, 'M'),
                                  std::string(38, 'M')};
  KeyValues pairs;
  // i * 7919 % 1000 is distinct for every i below 1000 because 7919 and 1000 share no factor, so
  // all 300 keys differ. Prefixes cycle between short ones and long ones of 37, 38 and 45 letters.
  for (int i = 0; i < 300; ++i) {
    pairs.emplace_back(prefixes[i % 5] + std::to_string(i * 7919 % 1000), std::to_string(i));
  }
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("t", pairs, nullptr));
  CRef<CResourceDatabase> db = OpenBytes(writer.Write({512, BlockCodec::kMixed, 0}));
  ASSERT_TRUE(db);
  CRef<CStringTable> table = TableOf(db.get(), "t");
  std::vector<std::string> keys;
  for (const auto& [key, text] : pairs) keys.push_back(key);
  // Every pair key is a prefix of 1, 37, 38 or 45 letters followed by a number below 1000, so none
  // of these added keys is present.
  keys.insert(keys.end(), {"", "A", "K", "K9999", std::string(46, 'L'), "ZZ", std::string(40, 'M'),
                           std::string(41, 'M'), std::string(39, 'M') + "1"});
  std::vector<uint64_t> first_counts;
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const uint64_t before = table->Index()->Comparisons();
      bool found = false;
      const CNarrowString text = table->Find(CNarrowString(keys[k].c_str()), &found);
      EXPECT_EQ(found, k < pairs.size()) << keys[k];
      if (k < pairs.size()) {
        EXPECT_EQ(std::string(text.View()), pairs[k].second) << keys[k];
      }
      const uint64_t count = table->Index()->Comparisons() - before;
      if (round == 0) {
        first_counts.push_back(count);
      } else {
        // The second round must make exactly as many comparisons per key as the first, whether or
        // not the key was kept in memory.
        EXPECT_EQ(count, first_counts[k]) << keys[k];
      }
    }
  }
}

TEST(ResourceDatabase, RepeatedLookupsComeFromTheTableCache) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("t", LanguagePairs(1500), nullptr));
  CRef<CResourceDatabase> db = OpenBytes(writer.Write({4096, BlockCodec::kMixed, 0}));
  ASSERT_TRUE(db);
  CRef<CStringTable> table = TableOf(db.get(), "t");
  KeyValues pairs = LanguagePairs(1500);
  // Every key twice (some sets get more keys than their two ways, so a few
  // are evicted), and an absent key, which is cached as absent.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [key, text] : pairs) {
      bool found = false;
      EXPECT_EQ(std::string(table->Lookup(CNarrowString(key), &found).View()), text);
      EXPECT_TRUE(found);
    }
    bool found = true;
    EXPECT_TRUE(table->Lookup("KLB_ABSENT", &found).IsEmpty());
    EXPECT_FALSE(found);
  }
  // More than 1000 of the 3002 lookups, two rounds of 1500 keys plus the absent one, must be cache
  // hits.
  EXPECT_GT(table->CacheHits(), 1000u);
  uint64_t comparisons = table->Index()->Comparisons();
  bool found = false;
  // Both lookups of the last key must leave the comparison counter unchanged.
  table->Lookup(CNarrowString(pairs.back().first), &found);
  table->Lookup(CNarrowString(pairs.back().first), &found);
  EXPECT_EQ(table->Index()->Comparisons(), comparisons) << "the latest result is always cached";
}

TEST(ResourceDatabase, LookupsReadOnlyTheBlocksOnTheirPath) {
  KeyValues pairs = LanguagePairs(4000);
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("klb_english.xml", pairs, nullptr));
  CRef<CResourceDatabase> db = OpenBytes(writer.Write({512, BlockCodec::kMixed, 0}));
  ASSERT_TRUE(db);
  CRef<CStringTable> table = TableOf(db.get(), "klb_english.xml");
  // The cache's page size is the block size, so Loads counts the blocks read from the stream. The
  // cost is therefore the number of blocks this one lookup had to read.
  uint64_t before = db->Cache()->Loads();
  bool found = false;
  table->Lookup("KLB_TEXT_1234", &found);
  EXPECT_TRUE(found);
  uint64_t cost = db->Cache()->Loads() - before;
  EXPECT_LE(cost, 20u) << "of " << db->Blocks()->BlockCount() << " blocks";
}

// Mutations of the content, addressed through the descriptors our writer
// puts in segment 0 (which starts at content offset 0).
struct Mutation {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Writes v little-endian, low byte first.
void Put32(std::vector<uint8_t>& c, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) c[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Content offset 16, in the header at the start of segment 0, holds the catalog descriptor's
// offset. The descriptor's offset 16 holds the catalog record table's offset, and its offset 24
// holds the catalog index's.
uint32_t CatalogTable(const std::vector<uint8_t>& c) { return platform::LoadU32(c.data() + 16); }
uint32_t CatalogData(const std::vector<uint8_t>& c) {
  return platform::LoadU32(c.data() + CatalogTable(c) + 16);
}
uint32_t CatalogIndex(const std::vector<uint8_t>& c) {
  return platform::LoadU32(c.data() + CatalogTable(c) + 24);
}
size_t SegmentTable(const std::vector<uint8_t>& c) {
  // The content's last 8 bytes hold the segment table's offset. Each entry is 16 bytes: the
  // segment's start first, and at 8 the value the segment-end cases below patch.
  return static_cast<size_t>(platform::LoadU64(c.data() + c.size() - 8));
}

uint32_t EntryTable(const std::vector<uint8_t>& c) {
  // The first catalog record's entry header, then its table descriptor.
  const uint32_t array = platform::LoadU32(c.data() + CatalogData(c) + 16);
  // Offset 12 of the record array descriptor names its segment, and the segment table gives that
  // segment's start. There, byte 4 of the first record (its second column) holds the entry
  // header's offset, and the header's offset 16 holds the table descriptor's.
  const uint32_t segment = platform::LoadU32(c.data() + array + 12);
  const size_t records =
      static_cast<size_t>(platform::LoadU64(c.data() + SegmentTable(c) + 16 * segment));
  const uint32_t entry_header = platform::LoadU32(c.data() + records + 4);
  return platform::LoadU32(c.data() + entry_header + 16);
}
uint32_t EntryData(const std::vector<uint8_t>& c) {
  return platform::LoadU32(c.data() + EntryTable(c) + 16);
}

// Open-stage cases must be refused as corrupt, with the file name and a message. Table-stage cases
// must open, then refuse only the patched table.
TEST(ResourceDatabase, RejectsMalformedFilesAtOpenAndMalformedTablesWhenAskedFor) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("klb_english.xml", LanguagePairs(50), nullptr));
  ASSERT_TRUE(writer.AddStringTable("klb_PND.skn", kSkin, nullptr));
  const std::vector<uint8_t> good = writer.Content();
  // The catalog and the container are checked at open; a string table when
  // it is first opened, with the reason it would have given at open.
  enum Stage { kOpen, kTable };
  struct Case {
    const char* what;
    Stage stage;
    std::function<void(std::vector<uint8_t>&)> apply;
    std::string reason = "";  // of a table refused when asked for
  } cases[] = {
      {"pool with a search tree", kOpen,
       [](auto& c) { Put32(c, platform::LoadU32(c.data() + CatalogIndex(c) + 24) + 12, 1); }},
      {"column type above 5", kOpen,
       [](auto& c) {
         // Offset 40 of a record table descriptor holds the low column-type pairs and offset 44
         // the top bits. Writing 0xF and 1 gives column 0 type 1 << 2 | 3 = 7.
         Put32(c, CatalogData(c) + 44, 1);
         Put32(c, CatalogData(c) + 40, 0xF);
       }},
      {"a column of type 0 before further columns", kOpen,
       [](auto& c) { Put32(c, CatalogData(c) + 40, 0xC); }},
      {"more than 32 columns", kOpen, [](auto& c) { c[CatalogData(c) + 30] = 33; }},
      {"array element size 0", kOpen,
       [](auto& c) { Put32(c, platform::LoadU32(c.data() + CatalogData(c) + 16) + 16, 0); }},
      {"segment table outside the content", kOpen,
       [](auto& c) { Put32(c, c.size() - 8, static_cast<uint32_t>(c.size())); }},
      {"catalog location nowhere", kOpen, [](auto& c) { Put32(c, 12, 999); }},
      {"content too short", kOpen, [](auto& c) { c.resize(7); }},
      {"column type above 5", kTable,
       [](auto& c) {
         // The same patch on the entry's data record table, which is read only when that entry's
         // table is opened.
         Put32(c, EntryData(c) + 44, 1);
         Put32(c, EntryData(c) + 40, 0xF);
       },
       "column type above 5"},
      {"more than 32 columns", kTable, [](auto& c) { c[EntryData(c) + 30] = 33; },
       "more than 32 columns"},
      {"segment ends before it starts", kTable,
       [](auto& c) {
         // Entry 1 of the segment table gets an end one byte before its start.
         Put32(c, SegmentTable(c) + 16 + 8, platform::LoadU32(c.data() + SegmentTable(c) + 16) - 1);
       },
       "record array unreadable"},
      {"segment past the table", kTable,
       [](auto& c) { Put32(c, SegmentTable(c) + 16 + 8, static_cast<uint32_t>(c.size())); },
       "record array unreadable"},
  };
  {
    // The unpatched content must open, so each refusal below comes from its own patch.
    std::vector<uint8_t> file =
        formats::WriteBlockContainer(good.data(), good.size(), {512, BlockCodec::kZlib, 0});
    ASSERT_TRUE(OpenBytes(file));
  }
  for (const Case& m : cases) {
    std::vector<uint8_t> content = good;
    m.apply(content);
    // Every case is wrapped the same way: zlib in 512-byte blocks.
    std::vector<uint8_t> file =
        formats::WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kZlib, 0});
    platform::Status why;
    CRef<CResourceDatabase> db = OpenBytes(file, &why);
    if (m.stage == kOpen) {
      EXPECT_FALSE(db) << m.what;
      EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt) << m.what;
      EXPECT_EQ(why.file(), "Kelbrin.rdb") << m.what;
      EXPECT_FALSE(why.message().empty()) << m.what;
      continue;
    }
    ASSERT_TRUE(db) << m.what << ": " << why.ToString();
    EXPECT_TRUE(db->ContainsEntry("klb_english.xml")) << m.what;
    why = db->OpenStringTable("klb_english.xml").status();
    EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt) << m.what;
    EXPECT_EQ(why.file(), "Kelbrin.rdb") << m.what;
    // The table's refusal carries exactly the record table's message, and the other entry still
    // reads in full.
    EXPECT_EQ(why.message(), m.reason) << m.what;
    ExpectAllKeys(db.get(), "klb_PND.skn", kSkin);  // the other table is untouched
  }
}

// What kind of failure an open met, for callers that branch on it.
TEST(ResourceDatabase, OpenFailuresSayWhatKindTheyAre) {
  // The host file system is used so that the real missing path is reported.
  platform::ScopedFileSystem host(platform::HostFileSystem());
  CRef<CResourceDatabase> db(new CResourceDatabase);
  const platform::Status missing =
      db->Open(u"/nonexistent/Kelbrin.rdb", CResourceDatabase::kDefaultCacheBudget);
  // Its folder is missing.
  EXPECT_EQ(missing.code(), platform::StatusCode::kPathNotFound) << missing.ToString();
  EXPECT_EQ(missing.file(), "/nonexistent/Kelbrin.rdb");

  // 4096 bytes of 0x5A form no block container, so the open fails as corrupt and leaves the
  // database closed.
  const std::vector<uint8_t> junk(4096, 0x5A);
  const platform::Status unsound =
      db->OpenStream(CRef<CStream>(new CMemoryStream(junk.data(), junk.size())), "Kelbrin.rdb",
                     CResourceDatabase::kDefaultCacheBudget);
  EXPECT_EQ(unsound.code(), platform::StatusCode::kCorrupt);
  EXPECT_EQ(unsound.file(), "Kelbrin.rdb");
  EXPECT_FALSE(unsound.message().empty());
  EXPECT_FALSE(db->IsOpen());
}

TEST(ResourceDatabase, DamagedStringOffsetsRaiseDataError) {
  ResourceDbWriter writer;
  ASSERT_TRUE(writer.AddStringTable("t", {{"a", "x"}, {"b", "y"}}, nullptr));
  std::vector<uint8_t> content = writer.Content();
  CRef<CResourceDatabase> db = OpenBytes(
      formats::WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kZlib, 0}));
  ASSERT_TRUE(db);
  // The text pool's offsets: table -> data record table -> pool header -> pool -> array.
  CLocation at = db->EntryTableLocation("t");
  // Offsets along the chain: the entry table's 16 gives the data record table, its 24 the pool
  // header, and the header's 28 the pool. The pool's 16 gives the offsets array descriptor, whose
  // 12 names the segment holding the array.
  uint32_t data_rt = platform::LoadU32(content.data() + at.offset + 16);
  uint32_t pool_header = platform::LoadU32(content.data() + data_rt + 24);
  uint32_t pool = platform::LoadU32(content.data() + pool_header + 28);
  uint32_t offsets_array = platform::LoadU32(content.data() + pool + 16);
  uint32_t segment = platform::LoadU32(content.data() + offsets_array + 12);
  size_t start =
      static_cast<size_t>(platform::LoadU64(content.data() + SegmentTable(content) + 16 * segment));
  content[start + 2] = 0xFF;  // string 0 ends far past the characters
  db = OpenBytes(
      formats::WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kZlib, 0}));
  ASSERT_TRUE(db) << "string offsets are checked when used, not at open";
  CRef<CStringTable> t = TableOf(db.get(), "t");
  ASSERT_TRUE(t);
  CErrorCapture capture;
  bool found = false;
  EXPECT_THROW(t->Lookup("a", &found), CRaisedError);
  // The raised data error's message begins with the database name and a colon.
  EXPECT_EQ(std::string(LastDataError()).find("Kelbrin.rdb: "), 0u);
}

// Every file operation failing in turn while a database on disk is opened
// and read: each failure is reported (a refused open or table, or a raised
// data error), nothing hangs, and what is read is never wrong.
TEST(ResourceDatabase, EveryFailingFileOperationIsReported) {
  ResourceDbWriter writer;
  const KeyValues pairs = LanguagePairs(4000);
  ASSERT_TRUE(writer.AddStringTable("klb_english.xml", pairs, nullptr));
  const std::vector<uint8_t> content = writer.Content();
  const std::vector<uint8_t> file =
      formats::WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kZlib, 0});
  std::string root;
  ASSERT_TRUE(platform::MakeUniqueTempDirectory("rdb_test_", &root));
  // The file is written to a fresh temporary folder so that it is opened through the file system
  // under test.
  ASSERT_TRUE(
      platform::WriteFileAtomically(root + "/Kelbrin.rdb", std::string(file.begin(), file.end())));
  const CWideString path = NarrowToWide(CNarrowString((root + "/Kelbrin.rdb").c_str()));

  // True when everything was read, false when a failure was reported.
  auto read_all = [&](const std::string& what) {
    CErrorCapture capture;
    try {
      // 2048 bytes hold four 512-byte pages, so most lookups load blocks from the file again.
      CRef<CResourceDatabase> db(new CResourceDatabase);
      // A small cache, so that lookups keep reading the file.
      if (const platform::Status opened = db->Open(path, 2048); !opened.ok()) {
        // For an empty message, the comma expression records a test failure and still returns
        // false.
        return !opened.message().empty() ? false : (ADD_FAILURE() << what, false);
      }
      platform::Result<CRef<CStringTable>> opened = db->OpenStringTable("klb_english.xml");
      if (!opened.ok())
        return !opened.status().message().empty() ? false : (ADD_FAILURE() << what, false);
      CStringTable* table = opened->get();
      // Keys from all over the table.
      for (size_t i = 0; i < pairs.size(); i += 97) {
        // Steps of 97 over 4000 pairs look up 42 keys, indices 0 to 3977.
        const auto& [key, text] = pairs[i];
        bool found = false;
        const CNarrowString value = table->Lookup(CNarrowString(key), &found);
        EXPECT_TRUE(found) << what << ": " << key;
        EXPECT_EQ(std::string(value.View()), text) << what << ": " << key;
      }
      return true;
    } catch (const CRaisedError&) {
      return false;
    }
  };
  int64_t total = 0;
  {
    platform::FaultyFileSystem counting(platform::HostFileSystem());
    platform::ScopedFileSystem use(counting);
    ASSERT_TRUE(read_all("no failure"));
    // total is the number of file operations the clean run made.
    total = counting.operations();
  }
  // The open and the lookups past the small cache all read the file.
  EXPECT_GT(total, 20);
  const platform::FsStatus kinds[] = {platform::FsStatus::kIoError,
                                      platform::FsStatus::kPathNotFound};
  // Each n from 0 to total - 1 makes the fault start after n operations, so every operation of the
  // clean run is once the first to fail. Even n fail with kIoError and odd n with kPathNotFound. A
  // run that still reads everything means a failure went unreported.
  for (int64_t n = 0; n < total; ++n) {
    platform::FaultyFileSystem faulty(platform::HostFileSystem());
    platform::ScopedFileSystem use(faulty);
    faulty.FailAfter(n, kinds[n % 2]);
    EXPECT_FALSE(read_all("operation " + std::to_string(n)))
        << "operation " << n << " failed unreported";
  }
  platform::RemoveTree(root);
}

}  // namespace
}  // namespace fw
