/*
 * Tests the object store's layout and allocator and the array types built on it, each against a
 * new block store file in a temporary folder. SetUp creates the container and the object store, so
 * every test starts with streams 0..63; TearDown closes the block store. Array tests compare
 * results with an in-memory model or with offsets rebuilt from item lengths. Damaged headers and
 * offsets are written by hand to check that reads raise CStorageError.
 */
#include "poi/store/object_store.h"

#include <gtest/gtest.h>

#include <random>

#include "poi/container/block_store.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"
#include "poi/store/fixed_array.h"
#include "poi/store/paged_array.h"
#include "poi/store/var_array.h"

namespace poi {
namespace {

class ObjectStoreTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    streams_ = testing::ValueOf(CBlockStore::Create(Path("o.ppi")));
    store_ = CObjectStore::Create(streams_);
  }
  void TearDown() override {
    if (streams_) streams_->Close();
    TempFolderTest::TearDown();
  }
  // Rebuilds the offsets as a running sum of item lengths starting at 0, so it works through the
  // public interface whether the stored offsets are u32 or u16.
  std::vector<uint32_t> Offsets(const CVarArray& v) {
    std::vector<uint32_t> out{0};
    for (uint32_t i = 0; i < v.Count(); ++i) out.push_back(out.back() + v.ItemLength(i));
    return out;
  }
  fw::CRef<CBlockStore> streams_;
  fw::CRef<CObjectStore> store_;
};

TEST_F(ObjectStoreTest, NewStoreLaysOutRootAllocatorAndPools) {
  // Stream 0 holds 36 bytes of root plus allocator, stream 1 holds the 744-byte pool table, and
  // streams run up to 63 for the 31 pairs.
  EXPECT_EQ(streams_->StreamLength(0), 36u);
  EXPECT_EQ(streams_->StreamLength(1), 744u);
  EXPECT_EQ(streams_->LastStream(), 63);
  uint8_t head[36];
  streams_->Read(0, 0, 36, head);
  // The fields WriteRoot and Create write: the root header with address (0, 0) and size 20, a null
  // user root, then the allocator header with address (0, 20) and size 16, and pool-table stream
  // 1.
  const uint8_t expected[36] = {0,    0,    0,    0,    0,    0,    0,    0,    20, 0, 0, 0,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,  0, 0, 0,
                                20,   0,    0,    0,    16,   0,    0,    0,    1,  0, 0, 0};
  EXPECT_EQ(0, memcmp(head, expected, 36));
  uint8_t entry[24];
  // The class-15 entry sits at 15 * 24 = 360 in the table; its streams are 2 + 2 * 15 and 3 + 2 *
  // 15.
  streams_->Read(1, 360, 24, entry);  // the 256-byte class
  EXPECT_EQ(Address::Load(entry), (Address{1, 360}));
  EXPECT_EQ(LoadU32(entry + 8), 24u);
  EXPECT_EQ(LoadU32(entry + 12), 2u + 2 * 15);
  EXPECT_EQ(LoadU32(entry + 16), 3u + 2 * 15);
  EXPECT_EQ(LoadU32(entry + 20), 256u);
  // SetUserRoot writes through to stream 0, so a read-only reopen sees the new root.
  store_->SetUserRoot({70, 8});
  streams_->Close();
  streams_ = testing::ValueOf(CBlockStore::Open(Path("o.ppi"), true));
  EXPECT_EQ(CObjectStore::Open(streams_)->user_root(), (Address{70, 8}));
}

TEST_F(ObjectStoreTest, RequestsFallIntoTheirSizeClasses) {
  const struct {
    int64_t n;
    uint32_t class_size;
  } cases[] = {{0, 16},    {1, 16},    {16, 16},   {17, 32},    {240, 240},
               {241, 256}, {256, 256}, {257, 512}, {4096, 4096}};
  for (const auto& c : cases) {
    const Address a = store_->Allocate(c.n);
    ASSERT_FALSE(a.IsNull()) << c.n;
    const int k = CObjectStore::SizeClass(c.n);
    EXPECT_EQ(CObjectStore::ClassSize(k), c.class_size) << c.n;
    // On a fresh store, class k has slot stream 3 + 2k.
    EXPECT_EQ(a.stream, 3u + 2 * k) << c.n;
  }
  // Sizes above 4096 or below 0 get the null address.
  EXPECT_TRUE(store_->Allocate(4097).IsNull());
  EXPECT_TRUE(store_->Allocate(-1).IsNull());
}

TEST_F(ObjectStoreTest, FreeingTheLastSlotShrinksAndAMiddleSlotIsReusedFirst) {
  // 68 and 70 both fall in the 80-byte class (67 / 16 = 4), so they take the consecutive slots 0
  // and 80.
  const Address a = store_->Allocate(68), b = store_->Allocate(70);
  EXPECT_EQ(a.offset, 0u);
  EXPECT_EQ(b.offset, 80u);
  uint8_t header[12];
  store_->Read(a, 12, header);
  EXPECT_EQ(Address::Load(header), a);
  EXPECT_EQ(LoadU32(header + 8), 68u);
  // b is the last slot, so the slot stream shrinks from 160 to 80 bytes and the free list stays
  // empty.
  store_->Free(b);
  EXPECT_EQ(streams_->StreamLength(a.stream), 80u);
  // c takes offset 80 again by extending the stream.
  const Address c = store_->Allocate(80);
  // a is no longer the last slot, so its offset goes onto the free list in stream a.stream - 1,
  // which grows to 4 bytes.
  store_->Free(a);
  EXPECT_EQ(streams_->StreamLength(a.stream - 1), 4u);
  // The next request in this class pops that offset, which empties the free list.
  EXPECT_EQ(store_->Allocate(65).offset, 0u);
  EXPECT_EQ(streams_->StreamLength(a.stream - 1), 0u);
  EXPECT_EQ(c.offset, 80u);
}

TEST_F(ObjectStoreTest, FixedArrayInsertsAndRemovesAcrossChunks) {
  CFixedArray a = CFixedArray::Create(store_.get(), 4);
  std::vector<uint32_t> model;
  for (uint32_t i = 0; i < 3000; ++i) {
    a.Append(1, &i);
    model.push_back(i);
  }
  // Inserting 2500 into 3000 elements shifts 2990 of them, more than one 1024-element chunk, so
  // the chunked upward move is exercised; Remove then moves elements down across chunks.
  a.Insert(10, 2500);
  model.insert(model.begin() + 10, 2500, 0);
  for (uint32_t i = 0; i < 2500; ++i) a.SetU32(10 + i, 7);
  std::fill(model.begin() + 10, model.begin() + 2510, 7);
  a.Remove(5, 2000);
  model.erase(model.begin() + 5, model.begin() + 2005);
  // Insert at Count() takes the zero-filling path, which the model mirrors with zeros.
  a.Insert(a.Count(), 3);
  model.insert(model.end(), 3, 0);
  ASSERT_EQ(a.Count(), model.size());
  std::vector<uint32_t> back(model.size());
  a.Read(0, a.Count(), back.data());
  EXPECT_EQ(back, model);
  // One element at Count() lies outside the array.
  EXPECT_THROW(a.Read(a.Count(), 1, back.data()), CStorageError);
  const Address header = a.address();
  a.Delete();
  // Delete set the header's stream and width to null, so Open refuses the address.
  EXPECT_THROW(CFixedArray::Open(store_.get(), header), CStorageError);
}

TEST_F(ObjectStoreTest, VarArrayKeepsOffsetsThroughAppendSetAndRemove) {
  CVarArray v = CVarArray::Create(store_.get(), 1);
  EXPECT_EQ(v.Count(), 0u);
  EXPECT_TRUE(v.AppendItem(3, "abc"));
  // An empty item adds an offset equal to the one before it.
  EXPECT_TRUE(v.AppendItem(0, nullptr));
  EXPECT_EQ(Offsets(v), (std::vector<uint32_t>{0, 3, 3}));
  v.RemoveItem(0);
  EXPECT_EQ(Offsets(v), (std::vector<uint32_t>{0, 0}));

  CVarArray w = CVarArray::Create(store_.get(), 1);
  w.AppendItem(1, "a");
  w.AppendItem(2, "bc");
  w.AppendItem(4, "defg");
  w.SetItem(1, 5, "VWXYZ");
  // Reopening from the header address checks the stored offsets: SetItem grew item 1 from 2 to 5
  // bytes, which moved the last offset from 7 to 10.
  w = CVarArray::Open(store_.get(), w.address(), 1);
  EXPECT_EQ(Offsets(w), (std::vector<uint32_t>{0, 1, 6, 10}));
  EXPECT_EQ(w.ReadText(1), "VWXYZ");
  EXPECT_EQ(w.ReadText(2), "defg");
  // The same reads run first without the offset cache, then with it.
  for (int cached = 0; cached < 2; ++cached) {
    if (cached) w.CacheOffsets();
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ends;
    // Repeated indexes are allowed; item 2 is read twice, and ends are running byte totals.
    ASSERT_TRUE(w.ReadItems({0, 2, 2}, &bytes, &ends));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "adefgdefg");
    EXPECT_EQ(ends, (std::vector<uint32_t>{1, 5, 9}));
    // Index 3 is past the three items, so the whole call fails.
    EXPECT_FALSE(w.ReadItems({1, 3}, &bytes, &ends));
  }
  w.SetItem(1, 0, nullptr);
  w.RemoveItem(2);
  EXPECT_EQ(Offsets(w), (std::vector<uint32_t>{0, 1, 1}));
  EXPECT_EQ(w.ReadText(0), "a");
  EXPECT_THROW(CVarArray::Open(store_.get(), w.address(), 4), CStorageError);
}

TEST_F(ObjectStoreTest, ShortOffsetsStopAt65535Elements) {
  CVarArray v = CVarArray::Create(store_.get(), 1);
  // Turn it into an array with u16 offsets, as files made elsewhere hold.
  CFixedArray offsets = CFixedArray::Create(store_.get(), 2);
  const uint8_t zero[2] = {};
  offsets.Append(1, zero);
  uint8_t tail[17] = {};
  offsets.address().Store(tail);
  tail[16] = 1;
  // Header bytes 12..19 take the offsets array's address, and byte 28 takes the short-offsets
  // flag.
  store_->Write({v.address().stream, v.address().offset + 12}, 8, tail);
  store_->Write({v.address().stream, v.address().offset + 28}, 1, tail + 16);
  v = CVarArray::Open(store_.get(), v.address());
  std::vector<uint8_t> big(65535, 'x');
  EXPECT_TRUE(v.AppendItem(65000, big.data()));
  // 65000 + 536 = 65536 would pass the largest u16 offset, so the append is refused and nothing
  // changes.
  EXPECT_FALSE(v.AppendItem(536, big.data()));
  // 65000 + 535 = 65535 fits exactly.
  EXPECT_TRUE(v.AppendItem(535, big.data()));
  EXPECT_FALSE(v.AppendItem(1, big.data()));
  // An empty item still fits, since its end offset stays 65535.
  EXPECT_TRUE(v.AppendItem(0, nullptr));
  EXPECT_EQ(v.Count(), 3u);
  EXPECT_EQ(v.ItemLength(1), 535u);
  uint8_t raw[6];
  // Offsets 1..3 read 65000, 65535 and 65535; raw + 2 holds the second of them.
  offsets.Read(1, 3, raw);
  EXPECT_EQ(LoadU16(raw + 2), 65535);
}

TEST_F(ObjectStoreTest, DamagedItemOffsetsAreRefused) {
  CVarArray v = CVarArray::Create(store_.get(), 1);
  v.AppendItem(3, "abc");
  uint8_t header[32];
  store_->Read(v.address(), 32, header);
  // Header byte 12 holds the offsets array's address; setting offset 1 to 99 makes item 0 end past
  // the 3 data bytes.
  CFixedArray offsets = CFixedArray::Open(store_.get(), Address::Load(header + 12), 4);
  offsets.SetU32(1, 99);
  v = CVarArray::Open(store_.get(), v.address(), 1);
  EXPECT_THROW(v.ReadText(0), CStorageError);
  // The list has one item, so index 1 lies outside it.
  EXPECT_THROW(v.ReadText(1), CStorageError);
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> ends;
  // ReadItems reports the damaged item by returning false instead of raising.
  EXPECT_FALSE(v.ReadItems({0}, &bytes, &ends));
}

// A paged array reads pages as they are asked for and, when asked to, the
// rest in one pass once busy; neither may lose a change or an append that is
// not flushed yet.
TEST_F(ObjectStoreTest, PagedArrayKeepsChangesThroughDemandReadsAndAWholePass) {
  CFixedArray a = CFixedArray::Create(store_.get(), 8);
  std::vector<uint64_t> model;
  for (uint64_t i = 0; i < 5000; ++i) {
    uint8_t b[8];
    StoreU64(b, i * 3 + 1);
    a.Append(1, b);
    model.push_back(i * 3 + 1);
  }
  std::mt19937 rng(3);
  for (const auto loading :
       {CPagedArray::Loading::kOnDemand, CPagedArray::Loading::kOnDemandThenWhole}) {
    // Both pagers run over the same array, so the second sees the first one's flushed change and
    // append, which the model keeps too.
    CPagedArray p(a, loading);
    const uint32_t changed = rng() % p.Count();
    StoreU64(p.Mutable(changed), 77);
    model[changed] = 77;
    // The appended element exists only in the pager until Flush.
    StoreU64(p.Mutable(p.Append()), 99);
    model.push_back(99);
    for (int i = 0; i < 300; ++i) {
      const uint32_t k = rng() % p.Count();
      ASSERT_EQ(LoadU64(p.Get(k)), model[k]) << k;
    }
    // With 1024-byte pages of 8-byte elements there are 128 per page, so the run at 127 spans
    // pages 0 and 1.
    p.LoadPagesOf({0, 127, 2500, static_cast<uint32_t>(model.size() - 1)}, 2);
    for (uint32_t k = 0; k < model.size(); ++k) ASSERT_EQ(LoadU64(p.Get(k)), model[k]) << k;
    // After Flush the stored count has to include the append, and the changed page has to be on
    // disk.
    p.Flush();
    ASSERT_EQ(a.Count(), model.size());
    std::vector<uint8_t> back(model.size() * 8);
    a.Read(0, a.Count(), back.data());
    for (uint32_t k = 0; k < model.size(); ++k) ASSERT_EQ(LoadU64(&back[k * 8]), model[k]) << k;
  }
}

}  // namespace
}  // namespace poi
