/*
 * Checks that containers built by WriteBlockContainer open as a CBlockStream and read back byte
 * for byte through a CPageCache, for each codec, for several block sizes and when the container
 * sits inside a larger file. It also pins the header layout and the offset LRU, which holds at
 * most 512 block offsets and unloads groups left empty. Malformed containers must be refused with
 * a kCorrupt status that names the file and the faulty offset, and blocks that cannot be decoded
 * must raise kErrorData when read. The page cache's eviction order and page budget are covered
 * too. Content, OpenBytes and ReadAll are the shared helpers.
 */
#include "storage/block_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/block_container_writer.h"
#include "storage/block_container_format.h"
#include "storage/error_capture.h"
#include "storage/memory_stream.h"
#include "storage/page_cache.h"

namespace fw {
namespace {

using formats::BlockCodec;
using formats::BlockContainerOptions;
using formats::WriteBlockContainer;

// Gives the same bytes for the same seed, in a cycle of three 700-byte stretches: random, then
// 'a'..'g' repeated, then picks from a nine-character set. For example i = 1500 gives 1500 / 700 =
// 2, a stretch of picks.
std::vector<uint8_t> Content(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) {
    // Stretches of text-like, repetitive and random bytes, so blocks of
    // every kind (raw, zlib, bit LZ) appear.
    size_t stretch = (i / 700) % 3;
    data[i] = stretch == 0   ? static_cast<uint8_t>(rng())
              : stretch == 1 ? static_cast<uint8_t>('a' + i % 7)
                             : static_cast<uint8_t>("KLB_TEXT "[rng() % 9]);
  }
  return data;
}

// base is where the container starts in the file. On failure this returns null and, if why is
// given, stores the status there.
CRef<CBlockStream> OpenBytes(const std::vector<uint8_t>& file, int64_t base = 0,
                             platform::Status* why = nullptr) {
  CRef<CStream> stream(new CMemoryStream(file.data(), file.size()));
  platform::Result<CRef<CBlockStream>> blocks = CBlockStream::Open(stream, "test.rdb", base);
  if (why) *why = blocks.status();
  return blocks.ok() ? *blocks : nullptr;
}

// Decodes the whole content through the cache. Empty content skips Read altogether.
std::vector<uint8_t> ReadAll(CBlockStream* blocks, CPageCache* cache) {
  std::vector<uint8_t> out(static_cast<size_t>(blocks->Size()));
  if (!out.empty()) cache->Read(blocks, 0, out.size(), out.data());
  return out;
}

TEST(BlockStream, RoundTripsEveryCodecAndBlockSize) {
  // The cases cover an exact multiple of the block size (512 * 64), content of one byte in a
  // 4096-byte block, and 999 bytes in 16-byte blocks, which makes 63 blocks with a short last one.
  // Content is seeded with the block size.
  struct Case {
    BlockCodec codec;
    uint32_t block_size;
    size_t content;
  } cases[] = {
      {BlockCodec::kZlib, 512, 10000},     {BlockCodec::kBitLz, 512, 10000},
      {BlockCodec::kMixed, 512, 512 * 64}, {BlockCodec::kMixed, 4096, 1},
      {BlockCodec::kBitLz, 65536, 200000}, {BlockCodec::kZlib, 65536, 65536},
      {BlockCodec::kMixed, 16, 999},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> content = Content(c.content, c.block_size);
    formats::BlockContainerStats stats;
    std::vector<uint8_t> file =
        WriteBlockContainer(content.data(), content.size(), {c.block_size, c.codec, 5}, &stats);
    CRef<CBlockStream> blocks = OpenBytes(file);
    ASSERT_TRUE(blocks) << c.block_size;
    // The stream's count must match the format's own block count for the content size.
    EXPECT_EQ(blocks->BlockCount(), block_container::BlockCount(c.content, c.block_size));
    CRef<CPageCache> cache = CPageCache::Create(c.block_size, 1 << 20);
    EXPECT_EQ(ReadAll(blocks.get(), cache.get()), content) << c.block_size << " " << c.content;
    // Codec counts are checked only for single-codec runs, because kMixed may choose any codec for
    // each block.
    if (c.codec == BlockCodec::kBitLz) {
      EXPECT_GT(stats.bit_lz_blocks, 0u);
    }
    if (c.codec == BlockCodec::kZlib) {
      EXPECT_GT(stats.zlib_blocks, 0u);
    }
  }
}

TEST(BlockStream, ExactMultipleHasFullLastBlockAndAnExtraBitmapWord) {
  std::vector<uint8_t> content = Content(64 * 512, 3);
  std::vector<uint8_t> file =
      WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kMixed, 0});
  CRef<CBlockStream> blocks = OpenBytes(file);
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->BlockCount(), 64u);
  // With 64 blocks of 512 bytes the last block is full, and the bitmap takes three 4-byte words
  // rather than two. That gives 32 + 12 + 128 = 172 as the first block's offset.
  EXPECT_EQ(blocks->DecodedLength(63), 512u);
  // Three bitmap words, then 64 length entries, then the blocks.
  EXPECT_EQ(blocks->BlockOffset(0), 32 + 3 * 4 + 64 * 2);
  EXPECT_EQ(blocks->BlockOffset(64), static_cast<int64_t>(file.size()))
      << "block N resolves to the end";
}

TEST(BlockStream, WorksInsideALargerFile) {
  std::vector<uint8_t> content = Content(5000, 4);
  std::vector<uint8_t> file(100, 0xAB);
  std::vector<uint8_t> container =
      WriteBlockContainer(content.data(), content.size(), {1024, BlockCodec::kMixed, 0});
  file.insert(file.end(), container.begin(), container.end());
  // The container starts after 100 filler bytes, and all reads must land relative to base 100.
  CRef<CBlockStream> blocks = OpenBytes(file, 100);
  ASSERT_TRUE(blocks);
  CRef<CPageCache> cache = CPageCache::Create(1024, 4096);
  EXPECT_EQ(ReadAll(blocks.get(), cache.get()), content);
}

TEST(BlockStream, RawBlockIsCopiedWhateverItsCodecBit) {
  std::vector<uint8_t> content = Content(700, 5);  // random bytes: stored raw
  std::vector<uint8_t> file =
      WriteBlockContainer(content.data(), content.size(), {1024, BlockCodec::kMixed, 0});
  // The file is a 32-byte header, one 4-byte bitmap word, one 2-byte length and the 700 bytes as
  // stored. Only raw storage makes the sizes add up this way.
  ASSERT_EQ(file.size(), 32 + 4 + 2 + 700u);
  file[32] = 1;  // codec bit of block 0
  CRef<CBlockStream> blocks = OpenBytes(file);
  ASSERT_TRUE(blocks);
  EXPECT_TRUE(blocks->UsesBitLz(0));
  CRef<CPageCache> cache = CPageCache::Create(1024, 4096);
  // The codec bit now says bit LZ, yet the read still matches, so a raw block is copied whatever
  // its bit says.
  EXPECT_EQ(ReadAll(blocks.get(), cache.get()), content);
}

TEST(BlockStream, OffsetLruKeeps512BlocksAndFreesEmptyGroups) {
  // 600 blocks of 16 identical bytes, zlib-compressed.
  std::vector<uint8_t> content(600 * 16, 'x');
  std::vector<uint8_t> file =
      WriteBlockContainer(content.data(), content.size(), {16, BlockCodec::kZlib, 0});
  CRef<CBlockStream> blocks = OpenBytes(file);
  ASSERT_TRUE(blocks);
  std::vector<int64_t> expected(601);
  expected[0] = blocks->BlockOffset(0);
  EXPECT_EQ(blocks->CachedBlocks(), 1u);
  EXPECT_TRUE(blocks->GroupLoaded(0));
  // Touches blocks 64..574, which is 511 blocks. Together with block 0 that makes 512. At 64
  // blocks to a group they fall in groups 1..8.
  for (uint64_t i = 64; i < 575; ++i) blocks->BlockOffset(i);
  EXPECT_EQ(blocks->CachedBlocks(), 512u);
  EXPECT_EQ(blocks->LoadedGroups(), 9u);  // group 0 by block 0, groups 1..8
  blocks->BlockOffset(575);               // the 513th block evicts block 0, group 0's only one
  EXPECT_EQ(blocks->CachedBlocks(), 512u);
  EXPECT_FALSE(blocks->GroupLoaded(0));
  // Block 64 is now the least recently used.
  blocks->BlockOffset(576);  // evicts block 64; group 1 keeps its others
  EXPECT_TRUE(blocks->GroupLoaded(1));

  // Offsets stay right through evictions and reloads.
  int64_t running = blocks->BlockOffset(0);
  for (uint64_t i = 0; i < 600; ++i) {
    int64_t start = blocks->BlockOffset(i);
    EXPECT_EQ(start, running) << i;
    running = start + static_cast<int64_t>(blocks->BlockOffset(i + 1) - start);
  }
  EXPECT_EQ(blocks->BlockOffset(600), static_cast<int64_t>(file.size()));
}

TEST(BlockStream, RejectsMalformedContainers) {
  std::vector<uint8_t> content = Content(3000, 6);
  const std::vector<uint8_t> good =
      WriteBlockContainer(content.data(), content.size(), {512, BlockCodec::kZlib, 0});
  ASSERT_TRUE(OpenBytes(good));
  // Copies the good file and overwrites bytes at the given offset.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    std::memcpy(file.data() + at, bytes.data(), bytes.size());
    return file;
  };
  // 3000 bytes at 512 a block make 6 blocks, so one bitmap word follows the 32-byte header, and
  // the length table starts at byte 36.
  const size_t lengths = 32 + 4;
  // The offset is that of the header field or table at fault.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int64_t offset;
  } cases[] = {
      {"empty", {}, 0},
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 31), 0},
      {"truncated inside the length table",
       std::vector<uint8_t>(good.begin(), good.begin() + lengths + 3), 32},
      {"last block cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), lengths},
      {"block size not a power of two", patched(4, {0x00, 0x03, 0, 0}), 4},
      {"block size zero", patched(4, {0, 0, 0, 0}), 4},
      {"huge content size", patched(16, {0, 0, 0, 0, 0, 0, 0, 0x80}), 16},
      {"extra header past the end", patched(1, {0xFF, 0xFF, 0x7F}), 32},
      {"stored length above the block size", patched(lengths + 4, {0x00, 0x02}), lengths + 4},
  };
  // Each case must fail with kCorrupt, name test.rdb, report the expected offset and carry a
  // message.
  for (const Case& c : cases) {
    platform::Status why;
    EXPECT_FALSE(OpenBytes(c.file, 0, &why)) << c.what;
    EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt) << c.what;
    EXPECT_EQ(why.file(), "test.rdb") << c.what;
    EXPECT_EQ(why.offset(), c.offset) << c.what << ": " << why.ToString();
    EXPECT_FALSE(why.message().empty()) << c.what;
  }
  // A container inside a larger file: offsets are the file's own.
  std::vector<uint8_t> inside = good;
  inside.insert(inside.begin(), 100, 0xAB);
  // Byte 4 of the container header is the block-size field patched in the "not a power of two"
  // case. The reported offset, 100 + 4, counts from the start of the file.
  inside[100 + 4] = 3;
  platform::Status why;
  EXPECT_FALSE(OpenBytes(inside, 100, &why));
  EXPECT_EQ(why.offset(), 104) << why.ToString();
}

TEST(BlockStream, UndecodableBlocksRaiseDataError) {
  std::vector<uint8_t> content(4096);
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<uint8_t>("abcabd"[i % 6] + i / 900);
  for (BlockCodec codec : {BlockCodec::kZlib, BlockCodec::kBitLz}) {
    std::vector<uint8_t> file =
        WriteBlockContainer(content.data(), content.size(), {4096, codec, 0});
    // A file under 2000 bytes shows that the 4096-byte block was compressed, not stored raw, so a
    // changed length breaks decoding.
    ASSERT_LT(file.size(), 2000u);
    // A nonzero byte means the decrement cannot wrap around.
    ASSERT_NE(file[32 + 4], 0);
    file[32 + 4] -= 1;  // the block's stored length, one byte short
    CRef<CBlockStream> blocks = OpenBytes(file);
    // Open still succeeds; the damage shows only when the block is decoded.
    ASSERT_TRUE(blocks);
    CRef<CPageCache> cache = CPageCache::Create(4096, 4096);
    CErrorCapture capture;
    try {
      ReadAll(blocks.get(), cache.get());
      ADD_FAILURE() << "no error raised";
    } catch (const CRaisedError& e) {
      EXPECT_EQ(e.code, kErrorData);
    }
  }
}

TEST(PageCache, KeepsRecentPagesAndLoadsEachOnce) {
  std::vector<uint8_t> content = Content(8 * 256, 7);
  std::vector<uint8_t> file =
      WriteBlockContainer(content.data(), content.size(), {256, BlockCodec::kMixed, 0});
  CRef<CBlockStream> blocks = OpenBytes(file);
  // 256-byte pages with a 768-byte budget give 3 pages.
  CRef<CPageCache> cache = CPageCache::Create(256, 3 * 256);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->PageCount(), 3u);
  EXPECT_EQ(cache->BucketCount(), 2u);
  EXPECT_EQ(cache->PageShift(), 8u);

  uint8_t out[400];
  // Bytes 200..599 cover page 0 (0..255), page 1 (256..511) and page 2 (512..767).
  cache->Read(blocks.get(), 200, 400, out);  // pages 0, 1 and 2
  EXPECT_EQ(0, std::memcmp(out, content.data() + 200, 400));
  EXPECT_EQ(cache->Loads(), 3u);
  cache->Read(blocks.get(), 0, 10, out);  // hit; page 0 becomes most recent
  EXPECT_EQ(cache->Loads(), 3u);
  // After the hit on page 0 the recency order is 0, 2, 1, so loading page 3 evicts page 1.
  cache->Read(blocks.get(), 3 * 256, 4, out);  // evicts page 1
  EXPECT_EQ(cache->Loads(), 4u);
  cache->Read(blocks.get(), 0, 4, out);
  // Byte 512 is on page 2, still cached.
  cache->Read(blocks.get(), 512, 4, out);
  EXPECT_EQ(cache->Loads(), 4u);
  cache->Read(blocks.get(), 256, 4, out);
  EXPECT_EQ(cache->Loads(), 5u);
  EXPECT_EQ(0, std::memcmp(out, content.data() + 256, 4));

  // Dropping the stream's pages makes the next read load again.
  cache->Forget(blocks.get());
  cache->Read(blocks.get(), 256, 4, out);
  EXPECT_EQ(cache->Loads(), 6u);
}

TEST(PageCache, RefusesBudgetsWithoutAPage) {
  // A budget one byte below a page holds no page.
  EXPECT_FALSE(CPageCache::Create(4096, 4095));
  // 3000 is refused even with a 1 MiB budget; it is not a power of two, unlike the page sizes
  // accepted here.
  EXPECT_FALSE(CPageCache::Create(3000, 1 << 20));
  CRef<CPageCache> cache = CPageCache::Create(512, 1 << 20);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->PageCount(), 2048u);
  EXPECT_EQ(cache->BucketCount(), 2048u);
}

}  // namespace
}  // namespace fw
