/*
 * Exercises CBlockStore on real files in a temporary folder: the exact bytes of a fresh file,
 * header version and writer-flag checks, block reuse as streams shrink and grow, reuse of stream
 * slots, content that must survive cache eviction and reopening, gathered range reads, lazy map
 * loading, refusal of corrupt maps, and file locking. Most tests change a store, close it, and
 * reopen the file to compare what reached it with an in-memory expectation. The offsets and block
 * lists predicted below assume 128-byte blocks, the block size a new file records.
 */
#include "poi/container/block_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"

namespace poi {
namespace {

using testing::TempFolderTest;

// Each test gets a fresh folder from TempFolderTest, and the helpers name files inside it with
// a.ppi as default, so a test that closes a store and reopens it reaches the same file.
class BlockStoreTest : public TempFolderTest {
 protected:
  // Unwraps the create result through testing::ValueOf; tests that expect a create to fail call
  // CBlockStore::Create directly instead.
  fw::CRef<CBlockStore> Create(const std::string& name = "a.ppi") {
    return testing::ValueOf(CBlockStore::Create(Path(name)));
  }
  // read_only true opens as a reader, false as the writer, which the locking test shows must be
  // the only holder of the file.
  fw::CRef<CBlockStore> Open(bool read_only, const std::string& name = "a.ppi") {
    return testing::ValueOf(CBlockStore::Open(Path(name), read_only));
  }
  // Bytes seed, seed + 7, seed + 14 and so on, wrapping at 256; Pattern(3, 1) is {1, 8, 15}. Since
  // 7 and 256 share no factor, the pattern repeats only every 256 bytes, so data read from a place
  // shifted by less than that, or from another stream's seed, mismatches.
  static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
  }
};

// A store created and closed at once must still write a complete empty container: the 16-byte
// header, a map with no blocks and no streams, and a trailer whose map position is 0 because no
// blocks precede the map.
TEST_F(BlockStoreTest, NewFileClosedWithoutChangeHoldsHeaderEmptyMapAndTrailer) {
  Create()->Close();
  const std::string bytes = Bytes(Path("a.ppi"));
  const uint8_t expected[] = {
      0,    0,    0,    0,    0,   0, 0, 0, 0xDA, 0x40, 0x34, 0x8A,
      0xD5, 0x03, 0xD1, 0xC5, 128, 0, 0, 0, 0,    0,    0,    0,  // block size, block count
      0,    0,    0,    0,                                        // stream count
      0,    0,    0,    0,    0,   0, 0, 0};                      // trailer: map at 0
  ASSERT_EQ(bytes.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
}

// Each case patches the two version words at file bytes 8 and 12 and the writer flag at byte 4 of
// a good file, then requires CheckContainer and a read-only Open to agree: Open succeeds exactly
// when the check says kOk.
TEST_F(BlockStoreTest, ChecksVersionWordsAndWriterFlag) {
  Create()->Close();
  const std::string good = Bytes(Path("a.ppi"));
  struct Case {
    uint32_t a, b;
    uint8_t flag;
    ContainerCheck result;
  } cases[] = {
      {0x8A3440DA, 0xC5D103D5, 0, ContainerCheck::kOk},
      {0x8A3440DB, 0xC5D103D4, 0, ContainerCheck::kBadVersion},  // version 2
      {0x8A3440DA, 0xC5D103D4, 0, ContainerCheck::kBadVersion},  // words disagree
      {0x8A3440DD, 0xC5D103D2, 0, ContainerCheck::kBadVersion},  // version 4
      {0x8A3440DA, 0xC5D103D5, 1, ContainerCheck::kWriterFlag},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    StoreU32(reinterpret_cast<uint8_t*>(&bytes[8]), c.a);
    StoreU32(reinterpret_cast<uint8_t*>(&bytes[12]), c.b);
    bytes[4] = static_cast<char>(c.flag);
    Put(Path("a.ppi"), bytes);
    EXPECT_EQ(CheckContainer(Path("a.ppi"), nullptr), c.result) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(CBlockStore::Open(Path("a.ppi"), true).ok(), c.result == ContainerCheck::kOk);
  }
  // A missing path and a folder are told apart before any header is read.
  EXPECT_EQ(CheckContainer(Path("missing.ppi"), nullptr), ContainerCheck::kMissing);
  EXPECT_EQ(CheckContainer(dir_, nullptr), ContainerCheck::kNotAFile);
}

// 300 bytes take ceil(300 / 128) = 3 blocks (0, 1, 2) and the other stream's 10 bytes take block
// 3. Shrinking s to 100 keeps only block 0 and frees 1 and 2; every later growth takes freed
// blocks instead of appending, so block_count stays 4 throughout.
TEST_F(BlockStoreTest, ShrinkingFreesTailBlocksAndGrowingTakesThemBackWithoutAppending) {
  auto store = Create();
  const uint32_t s = store->CreateStream();
  const uint32_t other = store->CreateStream();
  store->SetStreamLength(s, 300);
  store->SetStreamLength(other, 10);
  EXPECT_EQ(store->StreamBlocks(s), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(store->block_count(), 4u);
  store->SetStreamLength(s, 100);
  EXPECT_EQ(store->StreamBlocks(s), (std::vector<uint32_t>{0}));
  // Block 1 was freed last, so it comes back first: at place 1 again.
  store->SetStreamLength(other, 200);
  EXPECT_EQ(store->StreamBlocks(other), (std::vector<uint32_t>{3, 1}));
  // Shrinking other frees block 1 again, so s regrows into blocks 1 and 2 and gets back its
  // original list in file order.
  store->SetStreamLength(other, 10);
  store->SetStreamLength(s, 300);
  EXPECT_EQ(store->StreamBlocks(s), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(store->block_count(), 4u);
  store->Close();
}

// Deleting slot 2, the highest, lowers LastStream to 1; deleting slot 0 leaves a hole that the
// next CreateStream fills before a new slot 2 is appended. After slot 1 is deleted, the reopened
// file must still report the hole at 1 with LastStream 2, so holes survive a close.
TEST_F(BlockStoreTest, DeletingTheLastSlotShrinksAndAMiddleSlotIsReused) {
  auto store = Create();
  for (int i = 0; i < 3; ++i) store->CreateStream();
  store->DeleteStream(2);
  EXPECT_EQ(store->LastStream(), 1);
  store->DeleteStream(0);
  EXPECT_EQ(store->LastStream(), 1);
  EXPECT_FALSE(store->StreamExists(0));
  EXPECT_EQ(store->CreateStream(), 0u);
  EXPECT_EQ(store->CreateStream(), 2u);
  store->DeleteStream(1);
  store->Close();
  auto again = Open(true);
  EXPECT_EQ(again->LastStream(), 2);
  EXPECT_TRUE(again->StreamExists(0));
  EXPECT_FALSE(again->StreamExists(1));
  EXPECT_TRUE(again->StreamExists(2));
  again->Close();
}

TEST_F(BlockStoreTest, ContentSurvivesEvictionAndReopen) {
  // More than the 2 MiB cache holds, so blocks are written back on eviction.
  const std::vector<uint8_t> big = Pattern(3 * 1024 * 1024 + 77, 1);
  const std::vector<uint8_t> small = Pattern(300, 9);
  {
    auto store = Create();
    const uint32_t a = store->CreateStream(), b = store->CreateStream();
    // Stream a grows in 1000-byte steps, each step writing the bytes it added.
    for (uint32_t off = 0; off < big.size(); off += 1000) {
      const uint32_t n = std::min<uint32_t>(1000, static_cast<uint32_t>(big.size()) - off);
      store->SetStreamLength(a, off + n);
      store->Write(a, off, n, &big[off]);
      // This runs once a holds 6000 bytes, so b's blocks land between a's in the file.
      if (off == 5000) {
        store->SetStreamLength(b, 300);
        store->Write(b, 0, 300, small.data());
      }
    }
    store->Close();
  }
  auto store = Open(true);
  // a and b were the first two streams created, so they are streams 0 and 1 here.
  ASSERT_EQ(store->StreamLength(0), big.size());
  std::vector<uint8_t> back(big.size());
  store->Read(0, 0, static_cast<uint32_t>(back.size()), back.data());
  EXPECT_TRUE(back == big);
  std::vector<uint8_t> back_small(300);
  store->Read(1, 0, 300, back_small.data());
  EXPECT_TRUE(back_small == small);
  // Reading 51 bytes at 250 would end at 301, one past b's length of 300, and stream 7 was never
  // created; both must throw rather than return bytes.
  EXPECT_THROW(store->Read(1, 250, 51, back_small.data()), CStorageError);
  EXPECT_THROW(store->Read(7, 0, 1, back_small.data()), CStorageError);
  store->Close();
}

// Long reads and sets of ranges (of several streams, in any order) take what
// the cache does not hold from the file, several blocks at a time across the
// blocks of other streams, and what it holds (changed or not) from the cache.
TEST_F(BlockStoreTest, GatheredReadsSeeTheStreamsAsWritten) {
  // model holds the expected content of each stream and is changed alongside every store change,
  // so reads compare byte for byte.
  std::vector<std::vector<uint8_t>> model(3);
  auto store = Create();
  for (int i = 0; i < 3; ++i) store->CreateStream();
  // Grown in turns, so the blocks of the streams alternate in the file;
  // stream 1 gives blocks back that stream 0 takes, out of file order.
  for (int round = 0; round < 40; ++round) {
    for (uint32_t s = 0; s < 3; ++s) {
      // Each round adds 100, 137 and 174 bytes to streams 0, 1 and 2, none a block multiple, so
      // many blocks hold the end of one round and the start of the next.
      const std::vector<uint8_t> more = Pattern(100 + 37 * s, static_cast<uint8_t>(round * 3 + s));
      const auto at = static_cast<uint32_t>(model[s].size());
      store->SetStreamLength(s, at + static_cast<uint32_t>(more.size()));
      store->Write(s, at, static_cast<uint32_t>(more.size()), more.data());
      model[s].insert(model[s].end(), more.begin(), more.end());
    }
    // After round 20 stream 1 holds 21 * 137 = 2877 bytes; cutting it to 1000 frees its tail
    // blocks.
    if (round == 20) {
      model[1].resize(1000);
      store->SetStreamLength(1, 1000);
    }
  }
  // This write lands inside stream 0's existing 4000 bytes, so it only dirties a cached block: the
  // first check must see it in the cache, the second in the file.
  const uint8_t mark[3] = {0xEE, 0xEE, 0xEE};
  store->Write(0, 2000, 3, mark);
  std::fill_n(&model[0][2000], 3, 0xEE);

  // Runs the same reads on the writing store and on a reopened reader; every range lies inside its
  // stream, e.g. stream 1 ends with 1000 + 19 * 137 = 3603 bytes and its read covers only bytes 5
  // to 999.
  auto check = [&](CBlockStore& st, const char* when) {
    const struct {
      uint32_t stream, offset, count;
    } reads[] = {{0, 0, static_cast<uint32_t>(model[0].size())},
                 {0, 130, 3000},
                 {1, 5, 995},
                 {2, 700, 2500}};
    for (const auto& r : reads) {
      std::vector<uint8_t> back(r.count);
      st.Read(r.stream, r.offset, r.count, back.data());
      EXPECT_TRUE(std::equal(back.begin(), back.end(), &model[r.stream][r.offset]))
          << when << " " << r.offset;
    }
    // Ranges of all three streams, latest first, as a walk over several
    // value columns asks for them.
    std::vector<std::vector<uint8_t>> outs;
    std::vector<StreamRange> ranges;
    for (uint32_t s = 0; s < 3; ++s) {
      // 50-byte ranges every 211 bytes from offset 3, stopping while a whole range still fits, so
      // ranges of one stream never overlap but some straddle two blocks.
      for (uint32_t at = 3; at + 50 < model[s].size(); at += 211) {
        outs.emplace_back(50);
        ranges.push_back({s, at, 50, nullptr});
      }
    }
    std::reverse(ranges.begin(), ranges.end());
    // outs[k] is paired with the k-th range after reversal, giving each range its own 50-byte
    // buffer.
    for (size_t k = 0; k < ranges.size(); ++k) ranges[k].out = outs[k].data();
    st.ReadRanges(ranges);
    for (const StreamRange& r : ranges) {
      EXPECT_TRUE(std::equal(r.out, r.out + r.count, &model[r.stream][r.offset]))
          << when << " stream " << r.stream << " range at " << r.offset;
    }
  };
  check(*store, "with changes in the cache");
  store->Close();
  auto again = Open(true);
  check(*again, "from the file");
  again->Close();
}

// Pieces in neighbouring blocks whose outputs happen to meet are one run of
// the file only when the first ends its block and the second starts one.
TEST_F(BlockStoreTest, GatheredReadsJoinNeighbouringBlocksOnlyWhereTheyMeet) {
  {
    auto store = Create();
    const uint32_t a = store->CreateStream(), b = store->CreateStream();
    // Blocks alternate: a owns 0, 2, 4; b owns 1, 3, 5.
    for (uint32_t k = 0; k < 3; ++k) {
      store->SetStreamLength(a, (k + 1) * 128);
      store->SetStreamLength(b, (k + 1) * 128);
    }
    // Both writes fill all 384 bytes of each stream, three blocks apiece, so every offset read
    // below holds Pattern bytes.
    store->Write(a, 0, 384, Pattern(384, 1).data());
    store->Write(b, 0, 384, Pattern(384, 101).data());
    store->Close();
  }
  const std::vector<uint8_t> a = Pattern(384, 1), b = Pattern(384, 101);
  const struct Case {
    const char* what;
    uint32_t first_stream, first_offset, first_count, second_stream, second_offset, second_count;
  } cases[] = {
      {"first stops short of its block's end", 0, 0, 10, 1, 0, 10},  // blocks 0, 1
      {"second starts inside its block", 0, 120, 8, 1, 50, 10},      // blocks 0, 1
      {"both inside their blocks", 1, 130, 20, 0, 260, 30},          // blocks 3, 4
      {"one meets the other", 0, 120, 8, 1, 0, 20},                  // blocks 0, 1: a real run
  };
  // Each case packs two pieces back to back into one output buffer, so their outputs always meet;
  // only the last case also meets in the file, where a's piece ends block 0 and b's starts block
  // 1. The store is reopened per case so every piece comes from the file, not the cache.
  for (const Case& c : cases) {
    auto store = Open(true);
    std::vector<uint8_t> out(c.first_count + c.second_count);
    store->ReadRanges(
        {{c.first_stream, c.first_offset, c.first_count, out.data()},
         {c.second_stream, c.second_offset, c.second_count, out.data() + c.first_count}});
    const std::vector<uint8_t>& first = c.first_stream == 0 ? a : b;
    const std::vector<uint8_t>& second = c.second_stream == 0 ? a : b;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.first_count, &first[c.first_offset]))
        << c.what;
    EXPECT_TRUE(std::equal(out.begin() + c.first_count, out.end(), &second[c.second_offset]))
        << c.what;
    store->Close();
  }
}

// A block written back on eviction and read again later in the same session
// comes back as written, even when a neighbour in the same KiB of the file
// was read in between.
TEST_F(BlockStoreTest, ASessionLargerThanTheCacheReadsBackWhatItWrote) {
  // entries is how many blocks the cache holds; the stream is 64 blocks longer so the filling
  // reads below, at blocks 33 to entries + 31, stay inside it.
  const uint32_t entries = kStoreCacheBytes / kDefaultBlockSize;
  const uint32_t length = (entries + 64) * kDefaultBlockSize;
  {
    auto store = Create();
    store->SetStreamLength(store->CreateStream(), length);
    store->Close();
  }
  auto store = Open(false);
  const uint8_t mark[4] = {1, 2, 3, 4};
  store->Write(0, 0, 4, mark);  // block 0 takes the first cache entry
  uint8_t byte;
  // Fill every other entry with blocks from elsewhere in the file...
  for (uint32_t k = 1; k < entries; ++k) store->Read(0, (k + 32) * kDefaultBlockSize, 1, &byte);
  // ...so reading block 1 evicts block 0 and then reads its neighbour.
  store->Read(0, kDefaultBlockSize, 1, &byte);
  // The mark must come back both in the same session, after block 0 went to the file and the area
  // around block 1 was read, and in a fresh reader.
  uint8_t back[4] = {};
  store->Read(0, 0, 4, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(mark, mark + 4));
  store->Close();
  auto again = Open(true);
  again->Read(0, 0, 4, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(mark, mark + 4));
  again->Close();
}

// A 1000-byte stream takes blocks 0 to 7, which follow the 16-byte header contiguously, so stream
// byte 300 is file byte 316.
TEST_F(BlockStoreTest, WritesInsideBlocksKeepTheMapAndTouchOnlyDirtyBlocks) {
  {
    auto store = Create();
    const uint32_t s = store->CreateStream();
    store->SetStreamLength(s, 1000);
    std::vector<uint8_t> zeros(1000, 0);
    store->Write(s, 0, 1000, zeros.data());
    store->Close();
  }
  const std::string before = Bytes(Path("a.ppi"));
  {
    auto store = Open(false);
    const uint8_t x[3] = {1, 2, 3};
    store->Write(0, 300, 3, x);
    // Overwriting bytes inside existing blocks changes no map entry, so the store reports no
    // change.
    EXPECT_FALSE(store->changed());
    store->Close();
  }
  const std::string after = Bytes(Path("a.ppi"));
  ASSERT_EQ(before.size(), after.size());
  // Every byte except the three written must match, so header, map and trailer were left as they
  // were.
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= 16 + 300 && i < 16 + 303) continue;
    ASSERT_EQ(before[i], after[i]) << "offset " << i;
  }
  // x[1] is 2, so file byte 317 shows the write reached its place.
  EXPECT_EQ(after[16 + 301], 2);
}

TEST_F(BlockStoreTest, FirstChangeCutsTheOldMapAndCloseWritesANewOne) {
  {
    auto store = Create();
    store->SetStreamLength(store->CreateStream(), 200);
    store->Close();
  }
  auto store = Open(false);
  // The 200-byte stream had 2 blocks; 300 bytes need a third, which block_count shows was added.
  store->SetStreamLength(0, 300);
  EXPECT_EQ(store->block_count(), 3u);
  store->Close();
  const std::string bytes = Bytes(Path("a.ppi"));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  // The size leaves room for exactly one map: header 16, three blocks 384, block size and count 8,
  // 8 bytes per block entry 24, stream count 4, one stream 4, trailer 8.
  ASSERT_EQ(bytes.size(), 16 + 3 * 128 + 8 + 3 * 8 + 4 + 4 + 8u);
  // The trailer points at the new map right after the three blocks, the map's block count at map +
  // 4 is 3, and byte 4, the writer flag, is 0 again after the close.
  EXPECT_EQ(LoadU64(p + bytes.size() - 8), 3 * 128u);
  EXPECT_EQ(LoadU32(p + 16 + 384 + 4), 3u);
  EXPECT_EQ(p[4], 0);
}

// A reader of a large file finds the blocks it reads without reading the
// whole block map, and reads what a writer wrote.
TEST_F(BlockStoreTest, AReaderOfALargeFileReadsOnlyTheMapItNeeds) {
  // 20000 rounds of three streams give 60000 blocks, interleaved so that stream i's r-th block is
  // file block 3 * (r - 1) + i.
  constexpr uint32_t kRounds = 20000;
  std::vector<uint32_t> streams;
  {
    auto store = Create();
    for (int s = 0; s < 3; ++s) streams.push_back(store->CreateStream());
    // Three streams growing together, one block in turn, as an import grows
    // its columns.
    for (uint32_t r = 1; r <= kRounds; ++r) {
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t s = streams[i];
        store->SetStreamLength(s, r * 128);
        const std::vector<uint8_t> bytes = Pattern(128, static_cast<uint8_t>(r * 3 + i));
        store->Write(s, (r - 1) * 128, 128, bytes.data());
      }
    }
    store->Close();
  }
  auto store = Open(true);
  ASSERT_TRUE(store->lazy_map());
  // Reads at the first, last and two middle rounds need the map entries of only a few blocks each.
  for (uint32_t r : {1u, 777u, 12345u, kRounds}) {
    for (uint32_t i = 0; i < 3; ++i) {
      std::vector<uint8_t> bytes(128);
      store->Read(streams[i], (r - 1) * 128, 128, bytes.data());
      EXPECT_EQ(bytes, Pattern(128, static_cast<uint8_t>(r * 3 + i))) << r << " " << i;
    }
  }
  // Checked before StreamBlocks, which lists every block of the stream; fewer than 45000 of the
  // 60000 entries may have been read. Block 5 of stream 1 belongs to round 6, so it is file block
  // 3 * 5 + 1 = 16.
  EXPECT_LT(store->lazy_map()->entries_read(), 3u * kRounds / 4);
  EXPECT_EQ(store->StreamBlocks(streams[1]).size(), kRounds);
  EXPECT_EQ(store->StreamBlocks(streams[1])[5], 3u * 5 + 1);
}

TEST_F(BlockStoreTest, RefusesMapsThatDoNotFitTheFile) {
  {
    auto store = Create();
    const uint32_t s = store->CreateStream();
    store->SetStreamLength(s, 200);
    store->SetStreamLength(store->CreateStream(), 10);
    store->Close();
  }
  const std::string good = Bytes(Path("a.ppi"));
  // Stream 0 takes blocks 0 and 1 and stream 1 block 2, so the map begins after 16 + 3 * 128
  // bytes; each case overwrites one 32-bit field of a good file.
  const size_t map = 16 + 3 * 128;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"map position past the end", good.size() - 8, 0x7FFFFFF0},
      {"map position not a block multiple", good.size() - 8, 3 * 128 - 1},
      {"block count disagrees", map + 4, 2},
      {"block size zero", map, 0},
      {"owner names a missing stream", map + 8, 9},
      {"owner index past the stream", map + 12, 5},
      {"two blocks at one place", map + 8 + 8 + 4, 0},
      {"stream length needs more blocks", map + 8 + 24 + 4, 100000},
      {"stream count past the trailer", map + 8 + 24, 1000},
  };
  // Every bad field must fail the read-only open with kCorrupt and a message that names the file.
  for (const Case& c : cases) {
    std::string bytes = good;
    StoreU32(reinterpret_cast<uint8_t*>(&bytes[c.offset]), c.value);
    Put(Path("a.ppi"), bytes);
    const platform::Result<fw::CRef<CBlockStore>> opened = CBlockStore::Open(Path("a.ppi"), true);
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(opened.status().code(), platform::StatusCode::kCorrupt) << c.what;
    EXPECT_NE(opened.status().ToString().find("a.ppi"), std::string::npos)
        << opened.status().ToString();
  }
  // A file cut to 20 bytes is too short for a header and a trailer and must not open either.
  Put(Path("a.ppi"), good.substr(0, 20));
  EXPECT_FALSE(CBlockStore::Open(Path("a.ppi"), true).ok());
}

TEST_F(BlockStoreTest, OnlyOneWriterAndNoWriterBesideReaders) {
  Create()->Close();
  auto reader = Open(true);
  // A writer is refused while a reader holds the file.
  EXPECT_FALSE(CBlockStore::Open(Path("a.ppi"), false).ok());
  // Creating over a file someone holds fails and leaves it whole.
  const std::string before = Bytes(Path("a.ppi"));
  EXPECT_FALSE(CBlockStore::Create(Path("a.ppi")).ok());
  EXPECT_EQ(Bytes(Path("a.ppi")), before);
  // Readers share, so a second one opens beside the first.
  auto second_reader = Open(true);
  reader->Close();
  second_reader->Close();
  auto writer = Open(false);
  // The system lets readers in, but the writer flag turns them away.
  EXPECT_FALSE(CBlockStore::Open(Path("a.ppi"), true).ok());
  EXPECT_EQ(CheckContainer(Path("a.ppi"), nullptr), ContainerCheck::kWriterFlag);
  // A second writer is refused as well.
  EXPECT_FALSE(CBlockStore::Open(Path("a.ppi"), false).ok());
  writer->Close();
}

}  // namespace
}  // namespace poi
