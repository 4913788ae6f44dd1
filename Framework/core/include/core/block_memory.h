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
// Exhaustion raises kErrorNotEnoughMemory through the error entry: Allocate
// never returns null. All operations take the manager's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/single_threaded.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace fw {

// Tunables.
inline constexpr uint32_t kArenaUnits = 32768;
inline constexpr size_t kUnitBytes = 8;
inline constexpr int kMaxSpareArenas = 1;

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
          __builtin_ia32_pause();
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

class CBlockMemoryManager {
 public:
  // start(): an empty manager; arenas come on first use.
  CBlockMemoryManager();
  // shut down(): returns every completely free arena to the system. Arenas
  // that still hold live blocks are left alone.
  ~CBlockMemoryManager();
  CBlockMemoryManager(const CBlockMemoryManager&) = delete;
  CBlockMemoryManager& operator=(const CBlockMemoryManager&) = delete;

  // At least `bytes` bytes, 8-byte aligned. Never null.
  void* Allocate(size_t bytes);
  // Null is ignored. `block` must come from this manager.
  void Release(void* block);
  // The bytes requested for `block` (a live block of any manager).
  static size_t BlockSize(const void* block);

  // Walks every arena and free list. Returns false and describes the first
  // broken invariant in `why` when the structures disagree.
  bool CheckIntegrity(std::string* why = nullptr) const;

  size_t ArenaCount() const;
  int SpareArenas() const;
  int HighestClass() const;
  // Payload units of the block holding `block`, for tests.
  static int BlockUnits(const void* block);

 private:
  struct Header;
  using Pos = uint32_t;  // arena number << 15 | unit; 0 is "none"

  Header* At(Pos pos) const;
  Pos PosOf(const Header* header) const;
  int FindClass(uint32_t wanted) const;
  void Link(Header* block);
  void Unlink(Header* block);
  Header* NewArena();
  void FreeArena(Header* whole_block);
  void* AllocateSystemBlock(size_t bytes);

  mutable CSpinLock lock_;
  uint32_t level0_ = 0;
  uint32_t level1_[kLevel1Words] = {};
  uint32_t level2_[kLevel2Words] = {};
  int highest_class_ = -1;
  int spare_arenas_ = 0;
  std::vector<Pos> heads_;          // one per size class
  std::vector<char*> arenas_;       // by arena number; null for a number not in use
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
