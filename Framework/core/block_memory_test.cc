/*
 * Exercises CBlockMemoryManager: requests rounded to 8-byte units, splitting and merging of free
 * blocks inside arenas, the single spare arena kept after everything is released, requests too
 * large for an arena going straight to the system, and per-thread caches that hold released blocks
 * in front of the bitmaps until they are flushed, overflow, or their thread or manager ends. Tests
 * inspect state through ArenaCount, HighestClass, SpareArenas, ThreadCacheBytes and
 * platform::SystemMemoryInUse, and call CheckIntegrity after each phase. Layout tests use
 * ThreadCaching::kOff so that released blocks merge at once. Death tests check that error paths
 * end with exit code 1, and the ErrorEntry tests cover error handlers and message keys.
 */
#include "core/block_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/error.h"
#include "platform/system_memory.h"

namespace fw {
namespace {

// Uses EXPECT rather than ASSERT so the test keeps running, and prints the reason that
// CheckIntegrity writes into why.
void ExpectIntact(const CBlockMemoryManager& m) {
  std::string why;
  EXPECT_TRUE(m.CheckIntegrity(&why)) << why;
}

TEST(BlockMemory, RequestsAreRoundedToWholeUnits) {
  CBlockMemoryManager m;
  struct Case {
    size_t bytes;
    int units;
  } cases[] = {{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}, {0, 1}};
  for (const auto& c : cases) {
    void* p = m.Allocate(c.bytes);
    EXPECT_EQ(CBlockMemoryManager::BlockUnits(p), c.units) << c.bytes << " bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    m.Release(p);
  }
  ExpectIntact(m);
}

TEST(BlockMemory, BlockSizeIsTheRequestedBytes) {
  CBlockMemoryManager m;
  void* p = m.Allocate(13);
  void* big = m.Allocate(300000);
  // BlockSize reports the byte count that was asked for, not the rounded size, for both the arena
  // block and the 300000-byte block.
  EXPECT_EQ(CBlockMemoryManager::BlockSize(p), 13u);
  EXPECT_EQ(CBlockMemoryManager::BlockSize(big), 300000u);
  m.Release(p);
  m.Release(big);
}

TEST(BlockMemory, LargestArenaRequestFillsOneArenaAndOneMoreByteIsASystemBlock) {
  CBlockMemoryManager m;
  // kLargestArenaRequest uses every unit of one arena, so the block has kWholeArenaClass units and
  // no free class remains (HighestClass is -1).
  void* whole = m.Allocate(kLargestArenaRequest);
  EXPECT_EQ(m.ArenaCount(), 1u);
  EXPECT_EQ(CBlockMemoryManager::BlockUnits(whole), static_cast<int>(kWholeArenaClass));
  EXPECT_EQ(m.HighestClass(), -1);

  const size_t before = platform::SystemMemoryInUse();
  // One byte more no longer fits an arena, so the system supplies it: ArenaCount stays 1, system
  // use grows by at least the request, and releasing it restores the exact earlier figure.
  void* system = m.Allocate(kLargestArenaRequest + 1);
  EXPECT_EQ(m.ArenaCount(), 1u);
  EXPECT_GE(platform::SystemMemoryInUse(), before + kLargestArenaRequest + 1);
  // Writing every byte shows that the whole system block is usable.
  std::memset(system, 0xAB, kLargestArenaRequest + 1);
  m.Release(system);
  EXPECT_EQ(platform::SystemMemoryInUse(), before);
  m.Release(whole);
  ExpectIntact(m);
}

TEST(BlockMemory, ReleasingTwoBlocksInEitherOrderLeavesOneWholeFreeBlock) {
  // Both release orders are run, so a block merges once with the free space after it and once with
  // the space before it.
  for (bool first_first : {true, false}) {
    CBlockMemoryManager m(ThreadCaching::kOff);
    void* a = m.Allocate(100);
    void* b = m.Allocate(200);
    ExpectIntact(m);
    m.Release(first_first ? a : b);
    ExpectIntact(m);
    m.Release(first_first ? b : a);
    ExpectIntact(m);
    // Once both blocks are back, the arena is one free block of the whole-arena class and counts
    // as the spare.
    EXPECT_EQ(m.HighestClass(), static_cast<int>(kWholeArenaClass));
    EXPECT_EQ(m.SpareArenas(), 1);
    EXPECT_EQ(m.ArenaCount(), 1u);
  }
}

TEST(BlockMemory, SplittingLeavesTheRestFreeAndKeepsALoneSpareUnit) {
  CBlockMemoryManager m(ThreadCaching::kOff);
  void* a = m.Allocate(8 * 10);  // 10 units
  // b stays allocated so that a, once released, cannot merge with the rest of the arena.
  void* b = m.Allocate(8);       // fence
  m.Release(a);                  // a free 10-unit block before b
  EXPECT_EQ(m.HighestClass(), static_cast<int>(kWholeArenaClass - 13));

  // 9 units out of 10: the one unit left stays in the block.
  void* c = m.Allocate(8 * 9);
  EXPECT_EQ(c, a);
  // A 9-unit request takes all of a's 10-unit block, and BlockUnits reports 10 rather than 9.
  EXPECT_EQ(CBlockMemoryManager::BlockUnits(c), 10);
  ExpectIntact(m);
  m.Release(c);

  // 8 units out of 10: a one-unit free block follows.
  void* d = m.Allocate(8 * 8);
  EXPECT_EQ(CBlockMemoryManager::BlockUnits(d), 8);
  ExpectIntact(m);
  void* e = m.Allocate(1);
  // The one-unit remainder left after d's 8 units serves e; the test finds it 9 units (72 bytes)
  // past d.
  EXPECT_EQ(static_cast<char*>(e), static_cast<char*>(d) + 8 * 9);
  ExpectIntact(m);
  for (void* p : {b, d, e}) m.Release(p);
  ExpectIntact(m);
  EXPECT_EQ(m.SpareArenas(), 1);
}

TEST(BlockMemory, FreeingTwoArenasKeepsOneSpareAndReturnsTheOther) {
  CBlockMemoryManager m(ThreadCaching::kOff);
  const size_t before = platform::SystemMemoryInUse();
  std::vector<void*> blocks;
  for (int i = 0; i < 2; ++i) blocks.push_back(m.Allocate(kLargestArenaRequest));
  for (int i = 0; i < 100; ++i) blocks.push_back(m.Allocate(1000));
  // Two whole-arena blocks plus 100 blocks of 1000 bytes need three arenas.
  EXPECT_EQ(m.ArenaCount(), 3u);
  for (void* p : blocks) m.Release(p);
  ExpectIntact(m);
  EXPECT_EQ(m.ArenaCount(), 1u);
  EXPECT_EQ(m.SpareArenas(), 1);
  // Of the three freed arenas one stays as the spare and the others go back, so system use ends
  // one arena's bytes above the start.
  EXPECT_EQ(platform::SystemMemoryInUse(), before + kArenaBytes);
}

TEST(BlockMemory, SpareArenaIsReusedWithoutTheSystem) {
  CBlockMemoryManager m(ThreadCaching::kOff);
  void* p = m.Allocate(64);
  m.Release(p);
  const size_t held = platform::SystemMemoryInUse();
  p = m.Allocate(kLargestArenaRequest);
  // The spare arena left by the first release serves a whole-arena request with no growth in
  // system memory.
  EXPECT_EQ(platform::SystemMemoryInUse(), held);
  EXPECT_EQ(m.SpareArenas(), 0);
  m.Release(p);
  EXPECT_EQ(m.SpareArenas(), 1);
}

TEST(BlockMemory, ReleasingNullDoesNothing) {
  CBlockMemoryManager m;
  m.Release(nullptr);
  // A null release creates no arena.
  EXPECT_EQ(m.ArenaCount(), 0u);
  ExpectIntact(m);
}

TEST(BlockMemory, RandomAllocateAndReleaseKeepsTheStructuresIntact) {
  for (ThreadCaching caching : {ThreadCaching::kOff, ThreadCaching::kOn}) {
    CBlockMemoryManager m(caching);
    // The fixed seed makes the sequence of sizes and releases the same on every run.
    std::mt19937 rng(7);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 4000; ++step) {
      // Allocates when nothing is live, and otherwise two times out of three.
      if (live.empty() || rng() % 3 != 0) {
        // One request in four asks for up to 69999 bytes and the rest ask for up to 599, which
        // mixes small and large classes.
        size_t bytes = rng() % 4 == 0 ? rng() % 70000 : rng() % 600;
        auto* p = static_cast<unsigned char*>(m.Allocate(bytes));
        // Each block is filled with a single byte value, so any overlap with a later block shows
        // up as a mismatch before release.
        std::memset(p, static_cast<int>(live.size() & 0xFF), bytes);
        live.emplace_back(p, bytes);
      } else {
        size_t i = rng() % live.size();
        auto [p, bytes] = live[i];
        // Checks every 97th byte against the first to keep the check cheap.
        for (size_t k = 0; k < bytes; k += 97) ASSERT_EQ(p[k], p[0]) << "block overwritten";
        m.Release(p);
        // Swap-and-pop removal; the order of live does not matter.
        live[i] = live.back();
        live.pop_back();
      }
      if (step % 97 == 0) ExpectIntact(m);
    }
    for (auto& [p, bytes] : live) m.Release(p);
    ExpectIntact(m);
    // Under kOn, released blocks wait in the cache, so only a flush lets the arenas merge back
    // down to one.
    m.FlushThreadCache();
    ExpectIntact(m);
    EXPECT_EQ(m.ArenaCount(), 1u);
  }
}

TEST(BlockMemoryCache, AReleasedBlockServesTheSameThreadsNextRequestOfItsClass) {
  CBlockMemoryManager m;
  // 100 bytes rounds up to 13 units of 8 bytes.
  void* p = m.Allocate(100);  // 13 units
  const int highest = m.HighestClass();
  m.Release(p);
  EXPECT_EQ(m.ThreadCacheBytes(), 13 * kUnitBytes);
  // A cached block is not returned to the bitmaps, so the free classes stay as they were before
  // the release.
  EXPECT_EQ(m.HighestClass(), highest) << "a cached block is still allocated to the bitmaps";
  ExpectIntact(m);

  EXPECT_NE(m.Allocate(96), p) << "12 units is another class";
  // 97 bytes also rounds to 13 units, so it takes p from the cache, and BlockSize now reports the
  // new request.
  void* q = m.Allocate(97);
  EXPECT_EQ(q, p);
  EXPECT_EQ(CBlockMemoryManager::BlockSize(q), 97u);
  EXPECT_EQ(m.ThreadCacheBytes(), 0u);
  ExpectIntact(m);
}

TEST(BlockMemoryCache, FlushingGivesTheBitmapsWhatAManagerWithoutCachesWouldHave) {
  CBlockMemoryManager m;
  void* a = m.Allocate(8);
  void* b = m.Allocate(8);
  m.Release(a);
  m.Release(b);
  EXPECT_NE(m.HighestClass(), static_cast<int>(kWholeArenaClass))
      << "cached neighbours are not merged";
  ExpectIntact(m);
  // The flush returns both cached neighbours, which then merge back into one whole free arena.
  m.FlushThreadCache();
  EXPECT_EQ(m.ThreadCacheBytes(), 0u);
  EXPECT_EQ(m.HighestClass(), static_cast<int>(kWholeArenaClass));
  EXPECT_EQ(m.SpareArenas(), 1);
  ExpectIntact(m);
}

TEST(BlockMemoryCache, AListPastItsLimitReturnsItsNewerHalf) {
  CBlockMemoryManager m;
  // The per-list block limit is the list byte budget divided by the unit size, clamped between the
  // minimum and maximum block counts.
  const uint32_t limit =
      std::clamp<uint32_t>(kCacheListBytes / kUnitBytes, kCacheListMinBlocks, kCacheListMaxBlocks);
  std::vector<void*> blocks;
  for (uint32_t i = 0; i <= limit; ++i) blocks.push_back(m.Allocate(8));
  for (uint32_t i = 0; i < limit; ++i) m.Release(blocks[i]);
  EXPECT_EQ(m.ThreadCacheBytes(), limit * kUnitBytes);
  // This release makes limit+1 blocks, so the list returns its newer (limit+1)/2; with a limit of
  // 64, 32 go back and 33 stay.
  m.Release(blocks[limit]);
  EXPECT_EQ(m.ThreadCacheBytes(), (limit + 1 - (limit + 1) / 2) * kUnitBytes);
  // The newest went back: the next request gets an older block.
  EXPECT_EQ(m.Allocate(8), blocks[limit - (limit + 1) / 2]);
  ExpectIntact(m);
}

TEST(BlockMemoryCache, ACacheNeverHoldsMoreThanItsByteLimit) {
  CBlockMemoryManager m;
  std::vector<void*> blocks;
  for (uint32_t units = kCachedUnits / 2; units <= kCachedUnits; ++units) {
    // Eight blocks of each size from kCachedUnits/2 up to kCachedUnits fill the cache with large
    // entries quickly.
    for (int i = 0; i < 8; ++i) blocks.push_back(m.Allocate(units * kUnitBytes));
  }
  bool emptied = false;
  for (void* p : blocks) {
    const size_t before = m.ThreadCacheBytes();
    m.Release(p);
    ASSERT_LE(m.ThreadCacheBytes(), kThreadCacheBytes);
    // Records whether any release made the cache smaller, which means some of its blocks went back
    // to the bitmaps.
    emptied = emptied || m.ThreadCacheBytes() < before;
  }
  EXPECT_TRUE(emptied);
  ExpectIntact(m);
  m.FlushThreadCache();
  EXPECT_EQ(m.ArenaCount(), 1u);
}

TEST(BlockMemoryCache, AThreadsCacheGoesBackWhenItEndsWhicheverThreadAllocated) {
  CBlockMemoryManager m;
  std::vector<void*> mine;
  for (int i = 0; i < 100; ++i) mine.push_back(m.Allocate(16 + i));
  std::thread other([&] {
    // These blocks go into the other thread's cache even though the main thread allocated them.
    for (void* p : mine) m.Release(p);  // allocated on the main thread
    for (int i = 0; i < 100; ++i) m.Release(m.Allocate(40));
    EXPECT_GT(m.ThreadCacheBytes(), 0u);
  });
  other.join();
  // At thread end its cache went back to the bitmaps, so the arena is whole again.
  EXPECT_EQ(m.ThreadCacheBytes(), 0u);
  EXPECT_EQ(m.HighestClass(), static_cast<int>(kWholeArenaClass));
  EXPECT_EQ(m.ArenaCount(), 1u);
  ExpectIntact(m);
}

TEST(BlockMemoryCache, DestroyingTheManagerTakesBackTheCachesOfLiveThreads) {
  const size_t before = platform::SystemMemoryInUse();
  auto* m = new CBlockMemoryManager;
  std::mutex step_lock;
  std::condition_variable step_changed;
  int step = 0;
  // The steps order the threads: step 1 after the other thread fills its cache, step 2 after the
  // manager is deleted.
  auto wait_for = [&](int wanted) {
    std::unique_lock<std::mutex> hold(step_lock);
    step_changed.wait(hold, [&] { return step == wanted; });
  };
  auto go_to = [&](int next) {
    std::lock_guard<std::mutex> hold(step_lock);
    step = next;
    step_changed.notify_all();
  };
  std::thread other([&] {
    for (int i = 0; i < 50; ++i) m->Release(m->Allocate(24));
    go_to(1);
    wait_for(2);
    // The old cache is gone with its manager; a new manager gets a new one.
    CBlockMemoryManager again;
    again.Release(again.Allocate(24));
    // The one cached block holds 24 bytes, 3 units, in the new manager's cache.
    EXPECT_EQ(again.ThreadCacheBytes(), 24u);
  });
  wait_for(1);
  delete m;
  // The delete also reclaims the blocks still cached by the live thread, so system use returns to
  // its starting value.
  EXPECT_EQ(platform::SystemMemoryInUse(), before);
  go_to(2);
  other.join();
}

TEST(BlockMemoryCache, CheckIntegrityFindsACachedBlockWrittenAfterItsRelease) {
  CBlockMemoryManager m;
  void* p = m.Allocate(40);
  void* q = m.Allocate(40);
  m.Release(q);
  m.Release(p);  // cached: p, then q
  void* link;
  // A cached block keeps a link in its first bytes; p was released last, so its link leads on to
  // q. The saved link is restored afterwards.
  std::memcpy(&link, p, sizeof link);
  int elsewhere = 0;
  void* stray = &elsewhere;
  // The link now points at a stack variable, which CheckIntegrity rejects as lying outside every
  // arena.
  std::memcpy(p, &stray, sizeof stray);  // a write into a released block
  std::string why;
  EXPECT_FALSE(m.CheckIntegrity(&why));
  EXPECT_NE(why.find("outside every arena"), std::string::npos) << why;
  std::memcpy(p, &link, sizeof link);
  ExpectIntact(m);
}

TEST(BlockMemory, ThreadsShareOneManager) {
  CBlockMemoryManager m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&m, t] {
      std::mt19937 rng(t);
      std::vector<void*> mine;
      for (int i = 0; i < 20000; ++i) {
        // Each thread keeps at most 50 live blocks of 1 to 300 bytes.
        if (mine.size() < 50 && rng() % 2) {
          mine.push_back(m.Allocate(rng() % 300 + 1));
        } else if (!mine.empty()) {
          m.Release(mine.back());
          mine.pop_back();
        }
      }
      for (void* p : mine) m.Release(p);
    });
  }
  for (auto& t : threads) t.join();
  ExpectIntact(m);
  // The threads have ended and their caches have gone back, so one arena is left.
  EXPECT_EQ(m.ArenaCount(), 1u);
}

TEST(BlockMemoryDeathTest, ExhaustionEndsTheProgramWithExitCode1) {
  EXPECT_EXIT(
      {
        InstallErrorHandler(ApplicationErrorHandler);
        platform::SetSystemMemoryBudget(platform::SystemMemoryInUse() + 3 * kArenaBytes);
        CBlockMemoryManager m;
        for (;;) m.Allocate(100000);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(BlockMemoryDeathTest, ASystemBlockBeyondTheBudgetEndsTheProgram) {
  EXPECT_EXIT(
      {
        platform::SetSystemMemoryBudget(platform::SystemMemoryInUse() + (1 << 20));
        CBlockMemoryManager m;
        m.Allocate(2 << 20);
      },
      ::testing::ExitedWithCode(1), "");
}

// The handler sees the code; the program still ends with 1 should it return.
void WriteCodeAndReturn(uint32_t code) { std::fprintf(stderr, "raised %08X\n", code); }

// Covers three cases: no handler, a handler that returns (its stderr line is matched), and a
// handler cleared with nullptr (stderr must be empty).
TEST(ErrorEntryDeathTest, RaiseEndsWithExitCode1WithOrWithoutAHandler) {
  EXPECT_EXIT(RaiseError(kErrorData), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        InstallErrorHandler(WriteCodeAndReturn);
        RaiseError(kErrorData);
      },
      ::testing::ExitedWithCode(1), "raised E0000006");
  EXPECT_EXIT(
      {
        InstallErrorHandler(WriteCodeAndReturn);
        InstallErrorHandler(nullptr);
        RaiseError(kErrorFile);
      },
      ::testing::ExitedWithCode(1), "^$");
}

struct Raised {
  uint32_t code;
};
// Throwing lets the test catch the raise instead of the process ending.
void ThrowRaised(uint32_t code) { throw Raised{code}; }

TEST(ErrorEntry, AThreadHandlerServesOnlyItsThreadAndComesFirst) {
  InstallThreadErrorHandler(&ThrowRaised);
  try {
    RaiseError(kErrorData);
    FAIL() << "raise returned";
  } catch (const Raised& r) {
    EXPECT_EQ(r.code, kErrorData);
  }
  // A new thread starts with no thread handler.
  std::thread other([] { EXPECT_EQ(CurrentThreadErrorHandler(), nullptr); });
  other.join();
  InstallThreadErrorHandler(nullptr);
  EXPECT_EQ(CurrentThreadErrorHandler(), nullptr);
}

TEST(ErrorEntry, EveryCodeHasItsMessageKey) {
  EXPECT_STREQ(ErrorMessageKey(kErrorNotEnoughMemory), "txtException_NotEnoughMemory");
  EXPECT_STREQ(ErrorMessageKey(kErrorFile), "txtException_FileError");
  EXPECT_STREQ(ErrorMessageKey(kErrorAppFileMissing), "txtException_AppFileMissingError");
  // kErrorData has no message key, while unknown codes get the generic key.
  EXPECT_EQ(ErrorMessageKey(kErrorData), nullptr);
  EXPECT_STREQ(ErrorMessageKey(0x12345678), "txtException_UnknownError");
}

}  // namespace
}  // namespace fw
