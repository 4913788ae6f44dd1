// The block memory manager.
//
// Small and medium requests are carved out of arenas of kArenaUnits units of
// 8 bytes and kept in exact-size free lists (one per payload size in units),
// found through a three-level bitmap: a fitting block costs at most three
// bitmap words and three table look-ups. Freed neighbours merge at once. One
// completely free arena is kept in reserve; further empty arenas go back to
// the system. Requests above kLargestArenaRequest are system blocks.
//
// Block header, 8 bytes in front of every block inside an arena:
//
//   int16  size           payload size in units
//   uint16 previous size  payload size of the block just before (for merging)
//   uint32 requested      bytes asked for; 0 marks a free block
//
// A free block keeps its list links (next, previous) in the first 8 bytes of
// its payload, as two 32-bit block positions (arena number and unit). Unit 0
// of an arena is the start marker (size 0, previous size 0xFFFF, the arena's
// number + 1 in the requested field so it never reads as free); unit N-1 is
// the end marker (size 0, previous size of the last block). Arenas are aligned
// to their own size, so a block finds its arena by masking its address.
//
// A system block has the same 8-byte header with only the requested field
// used, and is given back to the system as a whole.
//
// Thread caches. In front of the bitmaps, each thread keeps per manager a
// small cache of the blocks of up to kCachedUnits units it released: one list
// per size class, most recent first, linked through the first 8 bytes of the
// payload. A release puts the block there and a request of that class from the
// same thread takes it back, both without the lock. To the bitmaps a cached
// block is still allocated (its header keeps a request, so its neighbours do
// not merge with it). A list that grows past its limit returns its newer half
// to the bitmaps under one lock; a cache that holds more than
// kThreadCacheBytes returns everything; a thread's caches are returned when
// it ends, FlushThreadCache returns the calling thread's, and destroying the
// manager returns every thread's.
//
// Exhaustion raises kErrorNotEnoughMemory through the error entry: Allocate
// never returns null. Work on the bitmaps takes the manager's lock.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fw {

// Tunables.
inline constexpr uint32_t kArenaUnits = 32768;
inline constexpr size_t kUnitBytes = 8;
inline constexpr int kMaxSpareArenas = 1;
// Thread caches: the classes cached (blocks of up to 2 KiB), the bytes one
// class list aims to hold and the bounds of its block count, and the most one
// thread's cache of one manager holds.
inline constexpr uint32_t kCachedUnits = 256;
inline constexpr size_t kCacheListBytes = 32 * 1024;
inline constexpr uint32_t kCacheListMinBlocks = 8;
inline constexpr uint32_t kCacheListMaxBlocks = 128;
inline constexpr size_t kThreadCacheBytes = 256 * 1024;

// Derived.
inline constexpr uint32_t kWholeArenaClass = kArenaUnits - 3;
inline constexpr size_t kLargestArenaRequest = size_t{kWholeArenaClass} * kUnitBytes;
inline constexpr size_t kArenaBytes = size_t{kArenaUnits} * kUnitBytes;
inline constexpr uint32_t kLevel2Words = kArenaUnits / 32;
inline constexpr uint32_t kLevel1Words = kLevel2Words / 32;

static_assert(kLargestArenaRequest == 262120);
static_assert(kWholeArenaClass <= INT16_MAX, "a size must fit the signed 16-bit header field");
static_assert(kLevel1Words <= 32, "the level-0 bitmap is one 32-bit word");
static_assert((kArenaUnits & (kArenaUnits - 1)) == 0, "arenas are found by masking");
static_assert(kCachedUnits < kWholeArenaClass, "a whole free arena is never cached");
static_assert(kCacheListMinBlocks >= 2, "an overflowing list returns at least one block");
static_assert(kCachedUnits * kUnitBytes * kCacheListMinBlocks <= kThreadCacheBytes);

// The processor's spin-wait hint where it has one; elsewhere only a barrier
// that keeps the compiler from folding the wait loop.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH >= 7)
  asm volatile("yield" ::: "memory");
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// A short lock for the manager's few-instruction critical sections: one
// atomic exchange when free, a pause-and-yield loop when taken, and nothing at
// all while the process has a single thread (no other thread can exist until
// this one creates it, which it does not do while holding the lock).
class CSpinLock {
 public:
  void lock() {
    if (SingleThreaded()) return;
    while (taken_.exchange(true, std::memory_order_acquire)) {
      for (int spins = 0; taken_.load(std::memory_order_relaxed); ++spins) {
        if (spins < 64) {
          SpinPause();
        } else {
          YieldThread();
        }
      }
    }
    held_ = true;
  }
  void unlock() {
    if (!held_) return;
    held_ = false;
    taken_.store(false, std::memory_order_release);
  }

 private:
  static bool SingleThreaded() { return __libc_single_threaded != 0; }
  static void YieldThread();
  std::atomic<bool> taken_{false};
  bool held_ = false;  // written only by the holder
};

enum class ThreadCaching { kOn, kOff };

class CBlockMemoryManager {
 public:
  // start(): an empty manager; arenas come on first use. kOff leaves out the
  // thread caches, so every call works on the bitmaps (tests of the bitmaps).
  explicit CBlockMemoryManager(ThreadCaching caching = ThreadCaching::kOn);
  // shut down(): takes back every thread's cached blocks, then returns every
  // completely free arena to the system. Arenas that still hold live blocks
  // are left alone. No other thread may use the manager meanwhile.
  ~CBlockMemoryManager();
  CBlockMemoryManager(const CBlockMemoryManager&) = delete;
  CBlockMemoryManager& operator=(const CBlockMemoryManager&) = delete;

  // At least `bytes` bytes, 8-byte aligned. Never null.
  void* Allocate(size_t bytes);
  // Null is ignored. `block` must come from this manager.
  void Release(void* block);
  // The bytes requested for `block` (a live block of any manager).
  static size_t BlockSize(const void* block);

  // Returns the calling thread's cached blocks to the bitmaps.
  void FlushThreadCache();
  // Bytes the calling thread's cache holds for this manager.
  size_t ThreadCacheBytes() const;

  // Walks every arena, free list and thread cache. Returns false and
  // describes the first broken invariant in `why` when the structures
  // disagree. Other threads must not allocate or release meanwhile (their
  // caches are read without their owners' knowledge).
  bool CheckIntegrity(std::string* why = nullptr) const;

  // The bitmaps' view: cached blocks count as allocated.
  size_t ArenaCount() const;
  int SpareArenas() const;
  int HighestClass() const;
  // Payload units of the block holding `block`, for tests.
  static int BlockUnits(const void* block);

 private:
  struct Header;
  struct ThreadCache;
  struct ThreadCacheList;
  using Pos = uint32_t;  // arena number << 15 | unit; 0 is "none"

  Header* At(Pos pos) const;
  Pos PosOf(const Header* header) const;
  int FindClass(uint32_t wanted) const;
  void Link(Header* block);
  void Unlink(Header* block);
  void ClearIfEmpty(uint32_t size_class);
  Header* NewArena();
  void FreeArena(Header* whole_block);
  void* AllocateSystemBlock(size_t bytes);
  void* AllocateFromBitmaps(size_t bytes);
  void ReleaseToBitmaps(Header* block);

  ThreadCache* FindCache() const;
  ThreadCache* CacheOfThisThread();
  void OverflowCache(ThreadCache* cache, uint32_t units);
  void ReturnCachedBlocks(ThreadCache* cache, uint32_t units, uint32_t count);
  void ReturnCache(ThreadCache* cache);
  bool CheckCaches(std::vector<std::pair<Pos, uint32_t>>* cached, std::string* why) const;

  // The calling thread's cache last used (of whichever manager), and the list
  // of all its caches, returned when the thread ends.
  static thread_local ThreadCache* current_cache_;
  static thread_local ThreadCacheList thread_caches_;

  const bool caching_;
  ThreadCache* caches_ = nullptr;  // of every thread, under the cache registry lock
  mutable CSpinLock lock_;
  uint32_t level0_ = 0;
  uint32_t level1_[kLevel1Words] = {};
  uint32_t level2_[kLevel2Words] = {};
  int highest_class_ = -1;
  int spare_arenas_ = 0;
  std::vector<Pos> heads_;     // one per size class
  std::vector<char*> arenas_;  // by arena number; null for a number not in use
  std::vector<uint32_t> free_numbers_;
  size_t arena_count_ = 0;
};

// The process-wide manager. MemoryStart is called first thing by a program;
// the other calls start it on first use should a program (or a test) not.
void MemoryStart();
void MemoryShutdown();
void* MemoryAllocate(size_t bytes);
void MemoryRelease(void* block);
size_t MemoryBlockSize(const void* block);
CBlockMemoryManager& ProcessMemory();

}  // namespace fw
