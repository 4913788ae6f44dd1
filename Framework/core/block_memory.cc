/*
 * Splits arenas of kArenaUnits header-sized units, each aligned to its own size and framed by
 * start and end markers, into blocks whose Header gives their size in units, the lower neighbour's
 * size and the bytes requested, 0 marking a free block. Free blocks sit in per-class doubly linked
 * lists addressed by arena number and unit, found through a three-level bitmap, and merge with
 * free neighbours on release; whole free arenas are kept up to a spare limit. Large requests take
 * their own system pages. Small releases go first to a per-thread cache that later allocations
 * take without the spin lock.
 */
#include "core/block_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_map>

#include "core/error.h"
#include "platform/system_memory.h"

namespace fw {

#define KLB_ALWAYS_INLINE inline __attribute__((always_inline))

// Sizes count units after the header, so the next header is size + 1 headers on. A free block
// keeps its two list positions at the start of its payload; markers keep requested non-zero so
// they never look free.
struct CBlockMemoryManager::Header {
  int16_t size;
  uint16_t previous_size;
  uint32_t requested;

  char* Payload() { return reinterpret_cast<char*>(this + 1); }
  Pos& Next() { return reinterpret_cast<Pos*>(Payload())[0]; }
  Pos& Previous() { return reinterpret_cast<Pos*>(Payload())[1]; }
  bool IsFree() const { return requested == 0; }
  Header* After() { return this + size + 1; }
};

namespace {

// previous_size of an arena's start marker.
constexpr uint16_t kStartMarkerPrevious = 0xFFFF;
// A position keeps the unit in its low 15 bits and the arena number above them.
constexpr int kUnitBits = 15;
static_assert((1u << kUnitBits) == kArenaUnits);

// Lowest set bit of a byte; entry 0 is unused.
constexpr struct LowestBitTable {
  uint8_t bit[256];
  constexpr LowestBitTable() : bit() {
    for (int i = 1; i < 256; ++i) {
      int b = 0;
      while (((i >> b) & 1) == 0) ++b;
      bit[i] = static_cast<uint8_t>(b);
    }
  }
} kLowestBit;

// Lowest set bit of a non-zero word.
inline int LowestBit(uint32_t word) {
  // Byte by byte from the bottom: for 0x300 the low byte is empty, so the result is 8 plus the
  // lowest bit of 0x03, which is 8. The word must be non-zero, else entry 0 is read.
  if (word & 0xFF) return kLowestBit.bit[word & 0xFF];
  if (word & 0xFF00) return 8 + kLowestBit.bit[(word >> 8) & 0xFF];
  if (word & 0xFF0000) return 16 + kLowestBit.bit[(word >> 16) & 0xFF];
  return 24 + kLowestBit.bit[word >> 24];
}

// The word must be non-zero: __builtin_clz is undefined for 0.
inline int HighestBit(uint32_t word) { return 31 - __builtin_clz(word); }

// Bits at and above `bit`; none when bit is 32.
inline uint32_t BitsFrom(uint32_t bit) { return bit >= 32 ? 0 : ~0u << bit; }

// How many blocks a thread's list of class c holds before it overflows.
constexpr struct CacheListLimits {
  uint16_t blocks[kCachedUnits + 1];
  constexpr CacheListLimits() : blocks() {
    for (uint32_t c = 1; c <= kCachedUnits; ++c) {
      // Each class's list holds about kCacheListBytes of payload, clamped to a minimum and maximum
      // block count, so small classes keep many blocks and large ones few.
      size_t n = kCacheListBytes / (c * kUnitBytes);
      if (n < kCacheListMinBlocks) n = kCacheListMinBlocks;
      if (n > kCacheListMaxBlocks) n = kCacheListMaxBlocks;
      blocks[c] = static_cast<uint16_t>(n);
    }
  }
} kCacheListLimit;

// Guards which caches a manager has and whether a cache still has its
// manager: taken when a thread makes its first cache for a manager, when a
// thread ends, when a manager is destroyed and by CheckIntegrity. Taken
// before a manager's own lock, never after it.
std::mutex g_cache_registry;

}  // namespace

// One thread's cache of one manager. `owner` is cleared (under the registry
// lock) when the manager is destroyed first; the thread then frees the cache.
struct CBlockMemoryManager::ThreadCache {
  struct List {
    // Singly linked through each block's payload, newest first.
    Header* first;
    uint32_t count;
  };
  // Null once the manager is destroyed; the owning thread then frees the struct.
  std::atomic<CBlockMemoryManager*> owner;
  ThreadCache* next_of_manager;  // under the registry lock
  ThreadCache* next_of_thread;   // the owning thread's alone
  size_t bytes;                  // payload bytes held
  List lists[kCachedUnits + 1];  // by class; 0 unused

  static Header*& Next(Header* block) { return *reinterpret_cast<Header**>(block->Payload()); }
};
static_assert(sizeof(void*) <= kUnitBytes, "a cached block links through its first unit");

// Every cache of one thread; destroying it (the thread ends) returns them.
struct CBlockMemoryManager::ThreadCacheList {
  ThreadCache* first = nullptr;
  bool ended = false;  // the thread is ending: no new caches, releases go to the bitmaps
  ~ThreadCacheList();
};

// The cache this thread used last, tried first to skip the list walk; its owner must still be
// compared, since it may belong to another manager.
thread_local CBlockMemoryManager::ThreadCache* CBlockMemoryManager::current_cache_ = nullptr;
thread_local CBlockMemoryManager::ThreadCacheList CBlockMemoryManager::thread_caches_;

CBlockMemoryManager::ThreadCacheList::~ThreadCacheList() {
  // Set before the caches go, so a later Release on this thread gets no new cache and goes to the
  // bitmaps.
  ended = true;
  current_cache_ = nullptr;
  while (ThreadCache* cache = first) {
    first = cache->next_of_thread;
    {
      std::lock_guard<std::mutex> registry(g_cache_registry);
      // The registry lock keeps the owner from being destroyed meanwhile: a live owner takes the
      // blocks back and drops the cache from its list, a null owner already took them. The struct
      // is freed either way.
      if (CBlockMemoryManager* owner = cache->owner.load(std::memory_order_acquire)) {
        owner->ReturnCache(cache);
        ThreadCache** link = &owner->caches_;
        while (*link != cache) link = &(*link)->next_of_manager;
        *link = cache->next_of_manager;
      }
    }
    std::free(cache);
  }
}

void CSpinLock::YieldThread() { std::this_thread::yield(); }

// heads_ holds one list head per class, 0 meaning empty; position 0 is arena 0's start marker,
// never a block, so 0 can stand for none.
CBlockMemoryManager::CBlockMemoryManager(ThreadCaching caching)
    : caching_(caching == ThreadCaching::kOn), heads_(kArenaUnits, 0) {}

// Each cache's blocks return to the bitmaps before its owner is cleared; the thread later frees
// the struct, in CacheOfThisThread or at thread exit.
CBlockMemoryManager::~CBlockMemoryManager() {
  {
    std::lock_guard<std::mutex> registry(g_cache_registry);
    for (ThreadCache* cache = caches_; cache != nullptr;) {
      ThreadCache* next = cache->next_of_manager;
      ReturnCache(cache);
      cache->owner.store(nullptr, std::memory_order_release);  // the cache's thread frees it
      cache = next;
    }
    caches_ = nullptr;
  }
  for (char* base : arenas_) {
    if (base == nullptr) continue;
    auto* first = reinterpret_cast<Header*>(base) + 1;
    // Only an arena whose first block is free and spans the whole arena is given back here.
    if (first->IsFree() && first->size == static_cast<int16_t>(kWholeArenaClass)) {
      platform::ReleaseSystemPages(base, kArenaBytes);
    }
  }
}

KLB_ALWAYS_INLINE CBlockMemoryManager::Header* CBlockMemoryManager::At(Pos pos) const {
  // The arena number is the high bits and the unit the low 15: position 2<<15 | 100 is unit 100 of
  // arenas_[2].
  return reinterpret_cast<Header*>(arenas_[pos >> kUnitBits]) + (pos & (kArenaUnits - 1));
}

KLB_ALWAYS_INLINE CBlockMemoryManager::Pos CBlockMemoryManager::PosOf(const Header* header) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(header);
  // Arenas are aligned to kArenaBytes, so masking the address finds the start marker, whose
  // requested holds the arena number plus one.
  const auto* start = reinterpret_cast<const Header*>(address & ~(uintptr_t{kArenaBytes} - 1));
  const uint32_t number = start->requested - 1;
  return number << kUnitBits | static_cast<uint32_t>(header - start);
}

// Returns the smallest class at or above wanted with a free block, or -1. It tries wanted's own
// 32-class word from wanted's bit, then later words of its 1024-class group, then later groups.
// For wanted 40: bits 8 and up of level2_[1], then bits 2 and up of level1_[0], then bits 1 and up
// of level0_.
KLB_ALWAYS_INLINE int CBlockMemoryManager::FindClass(uint32_t wanted) const {
  // No free block is larger than highest_class_, so the bitmaps need not be read.
  if (static_cast<int>(wanted) > highest_class_) return -1;
  const uint32_t word = wanted >> 5;
  uint32_t bits = level2_[word] & BitsFrom(wanted & 31);
  if (bits) return static_cast<int>(word * 32 + LowestBit(bits));

  const uint32_t group = wanted >> 10;
  bits = level1_[group] & BitsFrom((word & 31) + 1);
  if (!bits) {
    bits = level0_ & BitsFrom(group + 1);
    if (!bits) return -1;
    const uint32_t found_group = LowestBit(bits);
    const uint32_t found_word = found_group * 32 + LowestBit(level1_[found_group]);
    return static_cast<int>(found_word * 32 + LowestBit(level2_[found_word]));
  }
  const uint32_t found_word = group * 32 + LowestBit(bits);
  return static_cast<int>(found_word * 32 + LowestBit(level2_[found_word]));
}

KLB_ALWAYS_INLINE void CBlockMemoryManager::Link(Header* block) {
  const uint32_t c = static_cast<uint32_t>(block->size);
  const Pos pos = PosOf(block);
  const Pos head = heads_[c];
  block->Next() = head;
  block->Previous() = 0;
  if (head) At(head)->Previous() = pos;
  heads_[c] = pos;
  level2_[c >> 5] |= 1u << (c & 31);
  level1_[c >> 10] |= 1u << ((c >> 5) & 31);
  level0_ |= 1u << (c >> 10);
  if (static_cast<int>(c) > highest_class_) highest_class_ = static_cast<int>(c);
}

// Takes a block out of its class list. The class's bits stay until
// ClearIfEmpty: a split or merge links its result first, so a class that
// empties beside it rarely has to clear more than one bit.
KLB_ALWAYS_INLINE void CBlockMemoryManager::Unlink(Header* block) {
  const uint32_t c = static_cast<uint32_t>(block->size);
  const Pos next = block->Next();
  const Pos previous = block->Previous();
  if (previous) {
    At(previous)->Next() = next;
  } else {
    heads_[c] = next;
  }
  if (next) At(next)->Previous() = previous;
  block->Next() = 0;
  block->Previous() = 0;
}

KLB_ALWAYS_INLINE void CBlockMemoryManager::ClearIfEmpty(uint32_t c) {
  // An emptied class clears its level-2 bit; a word or group left empty clears the bit above it in
  // turn.
  if (heads_[c]) return;
  uint32_t& word = level2_[c >> 5];
  word &= ~(1u << (c & 31));
  if (word == 0) {
    uint32_t& group = level1_[c >> 10];
    group &= ~(1u << ((c >> 5) & 31));
    if (group == 0) level0_ &= ~(1u << (c >> 10));
  }
  if (static_cast<int>(c) != highest_class_) return;
  // Nothing lies above c: the new highest is in c's own word, else below it.
  if (word != 0) {
    highest_class_ = static_cast<int>((c & ~31u) + HighestBit(word));
  } else if (level0_ == 0) {
    highest_class_ = -1;
  } else {
    const uint32_t g = HighestBit(level0_);
    const uint32_t w = g * 32 + HighestBit(level1_[g]);
    highest_class_ = static_cast<int>(w * 32 + HighestBit(level2_[w]));
  }
}

// Numbers freed by FreeArena are reused first; a new number must fit the 17 bits above the unit in
// a position, else the pages go back and the request fails. The single free block between the
// markers is returned unlinked.
CBlockMemoryManager::Header* CBlockMemoryManager::NewArena() {
  char* base = static_cast<char*>(platform::AcquireSystemPages(kArenaBytes, kArenaBytes));
  if (base == nullptr) RaiseError(kErrorNotEnoughMemory);
  uint32_t number;
  if (!free_numbers_.empty()) {
    number = free_numbers_.back();
    free_numbers_.pop_back();
    arenas_[number] = base;
  } else {
    number = static_cast<uint32_t>(arenas_.size());
    if (number >= (1u << (32 - kUnitBits))) {
      platform::ReleaseSystemPages(base, kArenaBytes);
      RaiseError(kErrorNotEnoughMemory);
    }
    arenas_.push_back(base);
  }
  ++arena_count_;

  auto* units = reinterpret_cast<Header*>(base);
  units[0] = Header{0, kStartMarkerPrevious, number + 1};
  units[1] = Header{static_cast<int16_t>(kWholeArenaClass), 0, 0};
  // End marker: size 0 stops merging past it, requested 1 keeps it from looking free, and
  // previous_size lets the last block be found from it.
  units[kArenaUnits - 1] = Header{0, static_cast<uint16_t>(kWholeArenaClass), 1};
  return &units[1];
}

void CBlockMemoryManager::FreeArena(Header* whole_block) {
  const uint32_t number = PosOf(whole_block) >> kUnitBits;
  platform::ReleaseSystemPages(arenas_[number], kArenaBytes);
  arenas_[number] = nullptr;
  free_numbers_.push_back(number);
  --arena_count_;
}

// Only requests above kLargestArenaRequest come here, so the recorded byte count tells Release to
// hand the pages back with that count.
void* CBlockMemoryManager::AllocateSystemBlock(size_t bytes) {
  if (bytes > UINT32_MAX) RaiseError(kErrorNotEnoughMemory);
  auto* header = static_cast<Header*>(platform::AcquireSystemPages(bytes + sizeof(Header)));
  if (header == nullptr) RaiseError(kErrorNotEnoughMemory);
  header->size = 0;
  header->previous_size = 0;
  header->requested = static_cast<uint32_t>(bytes);
  return header->Payload();
}

// bytes - 1 wraps for a zero request, so it skips the cache. The class rounds up: one byte more
// than a unit needs class 2. The cached path takes no lock and only rewrites requested.
void* CBlockMemoryManager::Allocate(size_t bytes) {
  // 1 to 2048 bytes: the calling thread's cache first.
  if (bytes - 1 < size_t{kCachedUnits} * kUnitBytes) {
    ThreadCache* cache = current_cache_;
    if (cache != nullptr && cache->owner.load(std::memory_order_relaxed) == this) {
      const uint32_t c = static_cast<uint32_t>((bytes - 1) / kUnitBytes + 1);
      ThreadCache::List& list = cache->lists[c];
      if (Header* block = list.first) {
        list.first = ThreadCache::Next(block);
        --list.count;
        cache->bytes -= c * kUnitBytes;
        block->requested = static_cast<uint32_t>(bytes);
        return block->Payload();
      }
    }
  }
  return AllocateFromBitmaps(bytes);
}

// Takes the head of the smallest fitting class or a new arena, and splits off the rest when it can
// hold a header and at least one unit. A 100-unit block for a 10-unit request keeps 10 units; the
// rest's header takes one and 89 go back free.
void* CBlockMemoryManager::AllocateFromBitmaps(size_t bytes) {
  if (bytes > kLargestArenaRequest) return AllocateSystemBlock(bytes);
  // A zero request is recorded as one byte: 0 marks a free block.
  if (bytes == 0) bytes = 1;
  const uint32_t c = static_cast<uint32_t>((bytes - 1) / kUnitBytes + 1);

  std::lock_guard<CSpinLock> hold(lock_);
  Header* block;
  const int found = FindClass(c);
  if (found >= 0) {
    block = At(heads_[found]);
    Unlink(block);
    // Taking a whole free arena leaves one spare fewer.
    if (found == static_cast<int>(kWholeArenaClass)) --spare_arenas_;
  } else {
    block = NewArena();
  }

  const uint32_t d = static_cast<uint32_t>(block->size);
  block->requested = static_cast<uint32_t>(bytes);
  if (d - c > 1) {
    block->size = static_cast<int16_t>(c);
    Header* rest = block->After();
    rest->size = static_cast<int16_t>(d - c - 1);
    rest->previous_size = static_cast<uint16_t>(c);
    rest->requested = 0;
    // The block after the rest learns its new size, keeping previous_size right for later merges.
    rest->After()->previous_size = static_cast<uint16_t>(d - c - 1);
    Link(rest);
  }
  if (found >= 0) ClearIfEmpty(static_cast<uint32_t>(found));
  // With d - c == 1 the spare unit stays in the block.
  return block->Payload();
}

// Large blocks return to the system by their recorded size. Small blocks of a caching manager go
// to this thread's cache; all others go to the bitmaps under the spin lock. A cached block keeps
// requested non-zero, so it still looks allocated in its arena.
void CBlockMemoryManager::Release(void* payload) {
  if (payload == nullptr) return;
  Header* block = static_cast<Header*>(payload) - 1;
  if (block->requested > kLargestArenaRequest) {
    platform::ReleaseSystemPages(block, size_t{block->requested} + sizeof(Header));
    return;
  }
  const uint32_t units = static_cast<uint32_t>(block->size);
  if (units <= kCachedUnits && caching_) {
    ThreadCache* cache = current_cache_;
    if (cache == nullptr || cache->owner.load(std::memory_order_relaxed) != this)
      cache = CacheOfThisThread();
    if (cache != nullptr) {
      ThreadCache::List& list = cache->lists[units];
      ThreadCache::Next(block) = list.first;
      list.first = block;
      cache->bytes += units * kUnitBytes;
      // Passing either limit hands blocks back through OverflowCache.
      if (++list.count > kCacheListLimit.blocks[units] || cache->bytes > kThreadCacheBytes) {
        OverflowCache(cache, units);
      }
      return;
    }
  }
  std::lock_guard<CSpinLock> hold(lock_);
  ReleaseToBitmaps(block);
}

// Caller holds the lock.
void CBlockMemoryManager::ReleaseToBitmaps(Header* block) {
  // Merges with the free blocks above and below, so no two free blocks touch. Both neighbours must
  // have size above 0, which excludes the markers. The merged size adds each neighbour's size plus
  // its header: a 10-unit block beside a free 89-unit block becomes 100 units.
  uint32_t c = static_cast<uint32_t>(block->size);
  uint32_t emptied[2] = {0, 0};  // classes of absorbed neighbours, checked once linked
  Header* next = block->After();
  if (next->size > 0 && next->IsFree()) {
    Unlink(next);
    emptied[0] = static_cast<uint32_t>(next->size);
    c += static_cast<uint32_t>(next->size) + 1;
  }
  Header* previous = block - block->previous_size - 1;
  if (block->previous_size != kStartMarkerPrevious && previous->IsFree() && previous->size > 0) {
    Unlink(previous);
    emptied[1] = static_cast<uint32_t>(previous->size);
    c += static_cast<uint32_t>(previous->size) + 1;
    block = previous;
  }
  block->requested = 0;
  block->size = static_cast<int16_t>(c);
  block->Next() = 0;
  block->Previous() = 0;
  block->After()->previous_size = static_cast<uint16_t>(c);

  // A wholly free arena goes back to the system once kMaxSpareArenas spares are held; otherwise it
  // is kept as a spare.
  if (c == kWholeArenaClass && spare_arenas_ >= kMaxSpareArenas) {
    FreeArena(block);
  } else {
    if (c == kWholeArenaClass) ++spare_arenas_;
    Link(block);
  }
  // Classes emptied by a merge are checked only after the merged block is linked.
  if (emptied[0]) ClearIfEmpty(emptied[0]);
  if (emptied[1]) ClearIfEmpty(emptied[1]);
}

// --- thread caches ----------------------------------------------------------

CBlockMemoryManager::ThreadCache* CBlockMemoryManager::FindCache() const {
  // Finds, but never makes, this thread's cache of this manager.
  ThreadCache* cache = current_cache_;
  if (cache != nullptr && cache->owner.load(std::memory_order_relaxed) == this) return cache;
  for (cache = thread_caches_.first; cache != nullptr; cache = cache->next_of_thread) {
    if (cache->owner.load(std::memory_order_acquire) == this) return cache;
  }
  return nullptr;
}

// The calling thread's cache of this manager, made on first use; null when
// the thread is ending or no memory is left for one. Frees on the way the
// caches whose managers are gone.
CBlockMemoryManager::ThreadCache* CBlockMemoryManager::CacheOfThisThread() {
  if (thread_caches_.ended) return nullptr;
  ThreadCache* found = nullptr;
  for (ThreadCache** link = &thread_caches_.first; *link != nullptr;) {
    ThreadCache* cache = *link;
    CBlockMemoryManager* owner = cache->owner.load(std::memory_order_acquire);
    if (owner == nullptr) {
      *link = cache->next_of_thread;
      std::free(cache);
      continue;
    }
    if (owner == this) found = cache;
    link = &cache->next_of_thread;
  }
  if (found == nullptr) {
    // calloc zeroes the struct, so every list starts empty with count 0. The cache joins the
    // manager's list under the registry lock, and this thread's list without one, since only this
    // thread walks it.
    found = static_cast<ThreadCache*>(std::calloc(1, sizeof(ThreadCache)));
    if (found == nullptr) {
      // Cleared because the walk above may have freed the cache it pointed to.
      current_cache_ = nullptr;
      return nullptr;
    }
    found->owner.store(this, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> registry(g_cache_registry);
      found->next_of_manager = caches_;
      caches_ = found;
    }
    found->next_of_thread = thread_caches_.first;
    thread_caches_.first = found;
  }
  current_cache_ = found;
  return found;
}

// A list past its limit gives its newer half back; a cache past its byte
// limit gives everything back.
void CBlockMemoryManager::OverflowCache(ThreadCache* cache, uint32_t units) {
  // ReturnCache takes the spin lock itself, so this branch returns before locking. Otherwise half
  // the list goes back: a list of 65 over a limit of 64 returns 32 and keeps 33.
  if (cache->bytes > kThreadCacheBytes) {
    ReturnCache(cache);
    return;
  }
  std::lock_guard<CSpinLock> hold(lock_);
  ReturnCachedBlocks(cache, units, cache->lists[units].count / 2);
}

// Caller holds the lock.
void CBlockMemoryManager::ReturnCachedBlocks(ThreadCache* cache, uint32_t units, uint32_t count) {
  // Blocks are taken from the head, the most recently cached first.
  ThreadCache::List& list = cache->lists[units];
  for (; count > 0 && list.first != nullptr; --count) {
    Header* block = list.first;
    list.first = ThreadCache::Next(block);
    --list.count;
    cache->bytes -= units * kUnitBytes;
    ReleaseToBitmaps(block);
  }
}

void CBlockMemoryManager::ReturnCache(ThreadCache* cache) {
  // Empties every class list into the bitmaps under one hold of the spin lock.
  std::lock_guard<CSpinLock> hold(lock_);
  for (uint32_t units = 1; units <= kCachedUnits; ++units) {
    if (cache->lists[units].count != 0) ReturnCachedBlocks(cache, units, cache->lists[units].count);
  }
}

void CBlockMemoryManager::FlushThreadCache() {
  if (ThreadCache* cache = FindCache()) ReturnCache(cache);
}

size_t CBlockMemoryManager::ThreadCacheBytes() const {
  const ThreadCache* cache = FindCache();
  return cache != nullptr ? cache->bytes : 0;
}

size_t CBlockMemoryManager::BlockSize(const void* payload) {
  // The bytes asked for, read from the header before the payload; system blocks record theirs too.
  return static_cast<const Header*>(payload)[-1].requested;
}

int CBlockMemoryManager::BlockUnits(const void* payload) {
  // 0 for a block on its own system pages.
  return static_cast<const Header*>(payload)[-1].size;
}

size_t CBlockMemoryManager::ArenaCount() const {
  std::lock_guard<CSpinLock> hold(lock_);
  return arena_count_;
}

int CBlockMemoryManager::SpareArenas() const {
  std::lock_guard<CSpinLock> hold(lock_);
  return spare_arenas_;
}

int CBlockMemoryManager::HighestClass() const {
  std::lock_guard<CSpinLock> hold(lock_);
  return highest_class_;
}

// The check walks every unit of every arena; left out of the fuzzing
// build's coverage tracing, which made it the fuzz target's whole cost.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
bool CBlockMemoryManager::CheckIntegrity(std::string* why) const {
  // Registry first, then the manager's lock, the order the registry comment sets.
  std::lock_guard<std::mutex> registry(g_cache_registry);
  std::lock_guard<CSpinLock> hold(lock_);
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };

  // Every cached block, by position, with the class of its list.
  std::unordered_map<Pos, uint32_t> cached;
  std::unordered_map<uintptr_t, uint32_t> arena_numbers;
  for (uint32_t number = 0; number < arenas_.size(); ++number) {
    if (arenas_[number] != nullptr)
      arena_numbers[reinterpret_cast<uintptr_t>(arenas_[number])] = number;
  }
  for (const ThreadCache* cache = caches_; cache != nullptr; cache = cache->next_of_manager) {
    if (cache->owner.load(std::memory_order_relaxed) != this)
      return fail("a cache of another manager is listed");
    size_t bytes = 0;
    for (uint32_t units = 1; units <= kCachedUnits; ++units) {
      const std::string list = "cached class " + std::to_string(units);
      const ThreadCache::List& l = cache->lists[units];
      if (l.count > kCacheListLimit.blocks[units])
        return fail(list + ": more blocks than its limit");
      uint32_t count = 0;
      for (Header* block = l.first; block != nullptr; block = ThreadCache::Next(block)) {
        if (++count > l.count) return fail(list + ": list longer than its count");
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        auto arena = arena_numbers.find(address & ~(uintptr_t{kArenaBytes} - 1));
        if (arena == arena_numbers.end()) return fail(list + ": a block outside every arena");
        // Unit 0 is the start marker, so no block begins there.
        const uint32_t unit = static_cast<uint32_t>((address & (kArenaBytes - 1)) / kUnitBytes);
        if (address % kUnitBytes != 0 || unit == 0)
          return fail(list + ": a block off the unit grid");
        // The key matches PosOf's layout, so the arena walk can look blocks up by position.
        if (!cached.emplace(arena->second << kUnitBits | unit, units).second)
          return fail(list + ": a block cached twice");
      }
      if (count != l.count) return fail(list + ": list shorter than its count");
      bytes += size_t{count} * units * kUnitBytes;
    }
    if (bytes != cache->bytes) return fail("a thread cache's byte count is wrong");
    if (bytes > kThreadCacheBytes) return fail("a thread cache holds more than its limit");
  }
  size_t cached_found = 0;

  std::vector<uint32_t> free_in_arenas(kArenaUnits, 0);
  int whole_free = 0;
  size_t arenas = 0;
  for (uint32_t number = 0; number < arenas_.size(); ++number) {
    char* base = arenas_[number];
    if (base == nullptr) continue;
    ++arenas;
    auto* units = reinterpret_cast<Header*>(base);
    const std::string where = "arena " + std::to_string(number);
    if (units[0].size != 0 || units[0].previous_size != kStartMarkerPrevious ||
        units[0].requested != number + 1) {
      return fail(where + ": bad start marker");
    }
    uint32_t unit = 1;
    uint32_t previous_size = 0;
    bool previous_free = false;
    // Steps block to block by size + 1 from unit 1; the walk must land exactly on the end marker.
    while (unit < kArenaUnits - 1) {
      Header* block = &units[unit];
      const std::string at = where + " unit " + std::to_string(unit);
      if (block->size <= 0) return fail(at + ": size " + std::to_string(block->size));
      if (block->previous_size != previous_size) return fail(at + ": previous size mismatch");
      if (unit + block->size + 1 > kArenaUnits - 1) return fail(at + ": block runs past the arena");
      auto in_cache = cached.find(number << kUnitBits | unit);
      // Cached blocks keep requested non-zero, so a cached block must never look free.
      if (block->IsFree()) {
        if (in_cache != cached.end()) return fail(at + ": a free block is cached");
        if (previous_free) return fail(at + ": two free neighbours not merged");
        ++free_in_arenas[block->size];
        if (block->size == static_cast<int16_t>(kWholeArenaClass)) ++whole_free;
      } else {
        if (in_cache != cached.end()) {
          if (static_cast<uint32_t>(block->size) != in_cache->second)
            return fail(at + ": cached in another class");
          ++cached_found;
        }
        // A live block holds its request and wastes at most one unit.
        const size_t units_wanted = (block->requested - 1) / kUnitBytes + 1;
        if (size_t(block->size) < units_wanted || size_t(block->size) > units_wanted + 1) {
          return fail(at + ": size does not fit the request");
        }
      }
      previous_free = block->IsFree();
      previous_size = static_cast<uint32_t>(block->size);
      unit += previous_size + 1;
    }
    if (unit != kArenaUnits - 1) return fail(where + ": blocks do not tile the arena");
    if (units[unit].size != 0 || units[unit].previous_size != previous_size) {
      return fail(where + ": bad end marker");
    }
  }
  // Every cached position must have been met as a live block of some arena.
  if (cached_found != cached.size()) return fail("a cached block is not a block of its arena");
  if (arenas != arena_count_) return fail("arena count mismatch");
  if (whole_free != spare_arenas_) return fail("spare arena count mismatch");
  if (spare_arenas_ > kMaxSpareArenas) return fail("too many spare arenas");

  int highest = -1;
  // Each class list must hold exactly the free blocks of that size counted in the walk, with
  // consistent back links, and its level-2 bit must match whether it is non-empty.
  for (uint32_t c = 1; c < kArenaUnits; ++c) {
    uint32_t count = 0;
    Pos previous = 0;
    for (Pos pos = heads_[c]; pos; pos = At(pos)->Next()) {
      Header* block = At(pos);
      if (!block->IsFree() || static_cast<uint32_t>(block->size) != c) {
        return fail("class " + std::to_string(c) + " holds a block that does not belong");
      }
      if (block->Previous() != previous)
        return fail("class " + std::to_string(c) + ": bad back link");
      previous = pos;
      if (++count > free_in_arenas[c])
        return fail("class " + std::to_string(c) + ": list too long");
    }
    if (count != free_in_arenas[c])
      return fail("class " + std::to_string(c) + ": free block missing from its list");
    const bool has = count > 0;
    if (has) highest = static_cast<int>(c);
    if (((level2_[c >> 5] >> (c & 31)) & 1) != has)
      return fail("level-2 bit of class " + std::to_string(c));
  }
  // Each level-1 bit must match whether its level-2 word is non-zero; level-0 bits are checked
  // against level-1 words the same way.
  for (uint32_t w = 0; w < kLevel2Words; ++w) {
    if (((level1_[w >> 5] >> (w & 31)) & 1) != (level2_[w] != 0))
      return fail("level-1 bit " + std::to_string(w));
  }
  for (uint32_t g = 0; g < kLevel1Words; ++g) {
    if (((level0_ >> g) & 1) != (level1_[g] != 0)) return fail("level-0 bit " + std::to_string(g));
  }
  if (highest != highest_class_)
    return fail("highest class is " + std::to_string(highest_class_) + ", should be " +
                std::to_string(highest));
  return true;
}

// --- process-wide manager ---------------------------------------------------

namespace {
std::mutex g_start_lock;
std::atomic<CBlockMemoryManager*> g_manager{nullptr};
// The process manager is built here with placement new, so it needs no heap, and MemoryShutdown
// runs its destructor by hand.
alignas(CBlockMemoryManager) unsigned char g_manager_storage[sizeof(CBlockMemoryManager)];
}  // namespace

void MemoryStart() {
  std::lock_guard<std::mutex> hold(g_start_lock);
  // Under g_start_lock, concurrent first calls build the manager only once.
  if (g_manager.load() == nullptr) g_manager.store(new (g_manager_storage) CBlockMemoryManager());
}

void MemoryShutdown() {
  std::lock_guard<std::mutex> hold(g_start_lock);
  CBlockMemoryManager* manager = g_manager.exchange(nullptr);
  if (manager != nullptr) manager->~CBlockMemoryManager();
}

CBlockMemoryManager& ProcessMemory() {
  CBlockMemoryManager* manager = g_manager.load(std::memory_order_acquire);
  // The first call on any thread starts the manager; later calls only load the pointer.
  if (manager == nullptr) {
    MemoryStart();
    manager = g_manager.load();
  }
  return *manager;
}

void* MemoryAllocate(size_t bytes) { return ProcessMemory().Allocate(bytes); }

void MemoryRelease(void* block) {
  if (block != nullptr) ProcessMemory().Release(block);
}

// Static: reads the block's header and needs no manager.
size_t MemoryBlockSize(const void* block) { return CBlockMemoryManager::BlockSize(block); }

}  // namespace fw
