#include "core/block_memory.h"

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

#include "core/error.h"
#include "platform/system_memory.h"

namespace fw {

#define KLB_ALWAYS_INLINE inline __attribute__((always_inline))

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

constexpr uint16_t kStartMarkerPrevious = 0xFFFF;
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
  if (word & 0xFF) return kLowestBit.bit[word & 0xFF];
  if (word & 0xFF00) return 8 + kLowestBit.bit[(word >> 8) & 0xFF];
  if (word & 0xFF0000) return 16 + kLowestBit.bit[(word >> 16) & 0xFF];
  return 24 + kLowestBit.bit[word >> 24];
}

inline int HighestBit(uint32_t word) { return 31 - __builtin_clz(word); }

// Bits at and above `bit`; none when bit is 32.
inline uint32_t BitsFrom(uint32_t bit) { return bit >= 32 ? 0 : ~0u << bit; }

}  // namespace

void CSpinLock::YieldThread() { std::this_thread::yield(); }

CBlockMemoryManager::CBlockMemoryManager() : heads_(kArenaUnits, 0) {}

CBlockMemoryManager::~CBlockMemoryManager() {
  for (char* base : arenas_) {
    if (base == nullptr) continue;
    auto* first = reinterpret_cast<Header*>(base) + 1;
    if (first->IsFree() && first->size == static_cast<int16_t>(kWholeArenaClass)) {
      platform::ReleaseSystemPages(base, kArenaBytes);
    }
  }
}

KLB_ALWAYS_INLINE CBlockMemoryManager::Header* CBlockMemoryManager::At(Pos pos) const {
  return reinterpret_cast<Header*>(arenas_[pos >> kUnitBits]) + (pos & (kArenaUnits - 1));
}

KLB_ALWAYS_INLINE CBlockMemoryManager::Pos CBlockMemoryManager::PosOf(const Header* header) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(header);
  const auto* start = reinterpret_cast<const Header*>(address & ~(uintptr_t{kArenaBytes} - 1));
  const uint32_t number = start->requested - 1;
  return number << kUnitBits | static_cast<uint32_t>(header - start);
}

KLB_ALWAYS_INLINE int CBlockMemoryManager::FindClass(uint32_t wanted) const {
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
  if (heads_[c]) return;

  // The class is empty now: clear its bits, and those above as words empty.
  uint32_t& word = level2_[c >> 5];
  word &= ~(1u << (c & 31));
  if (word == 0) {
    uint32_t& group = level1_[c >> 10];
    group &= ~(1u << ((c >> 5) & 31));
    if (group == 0) level0_ &= ~(1u << (c >> 10));
  }
  if (static_cast<int>(c) == highest_class_) {
    if (level0_ == 0) {
      highest_class_ = -1;
    } else {
      const uint32_t g = HighestBit(level0_);
      const uint32_t w = g * 32 + HighestBit(level1_[g]);
      highest_class_ = static_cast<int>(w * 32 + HighestBit(level2_[w]));
    }
  }
}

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

void* CBlockMemoryManager::AllocateSystemBlock(size_t bytes) {
  if (bytes > UINT32_MAX) RaiseError(kErrorNotEnoughMemory);
  auto* header = static_cast<Header*>(platform::AcquireSystemPages(bytes + sizeof(Header)));
  if (header == nullptr) RaiseError(kErrorNotEnoughMemory);
  header->size = 0;
  header->previous_size = 0;
  header->requested = static_cast<uint32_t>(bytes);
  return header->Payload();
}

void* CBlockMemoryManager::Allocate(size_t bytes) {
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
    rest->After()->previous_size = static_cast<uint16_t>(d - c - 1);
    Link(rest);
  }
  // With d - c == 1 the spare unit stays in the block.
  return block->Payload();
}

void CBlockMemoryManager::Release(void* payload) {
  if (payload == nullptr) return;
  Header* block = static_cast<Header*>(payload) - 1;
  if (block->requested > kLargestArenaRequest) {
    platform::ReleaseSystemPages(block, size_t{block->requested} + sizeof(Header));
    return;
  }

  std::lock_guard<CSpinLock> hold(lock_);
  uint32_t c = static_cast<uint32_t>(block->size);
  Header* next = block->After();
  if (next->size > 0 && next->IsFree()) {
    Unlink(next);
    c += static_cast<uint32_t>(next->size) + 1;
  }
  Header* previous = block - block->previous_size - 1;
  if (block->previous_size != kStartMarkerPrevious && previous->IsFree() && previous->size > 0) {
    Unlink(previous);
    c += static_cast<uint32_t>(previous->size) + 1;
    block = previous;
  }
  block->requested = 0;
  block->size = static_cast<int16_t>(c);
  block->Next() = 0;
  block->Previous() = 0;
  block->After()->previous_size = static_cast<uint16_t>(c);

  if (c == kWholeArenaClass) {
    if (spare_arenas_ >= kMaxSpareArenas) {
      FreeArena(block);
      return;
    }
    ++spare_arenas_;
  }
  Link(block);
}

size_t CBlockMemoryManager::BlockSize(const void* payload) {
  return static_cast<const Header*>(payload)[-1].requested;
}

int CBlockMemoryManager::BlockUnits(const void* payload) {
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

bool CBlockMemoryManager::CheckIntegrity(std::string* why) const {
  std::lock_guard<CSpinLock> hold(lock_);
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };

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
    while (unit < kArenaUnits - 1) {
      Header* block = &units[unit];
      const std::string at = where + " unit " + std::to_string(unit);
      if (block->size <= 0) return fail(at + ": size " + std::to_string(block->size));
      if (block->previous_size != previous_size) return fail(at + ": previous size mismatch");
      if (unit + block->size + 1 > kArenaUnits - 1) return fail(at + ": block runs past the arena");
      if (block->IsFree()) {
        if (previous_free) return fail(at + ": two free neighbours not merged");
        ++free_in_arenas[block->size];
        if (block->size == static_cast<int16_t>(kWholeArenaClass)) ++whole_free;
      } else {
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
  if (arenas != arena_count_) return fail("arena count mismatch");
  if (whole_free != spare_arenas_) return fail("spare arena count mismatch");
  if (spare_arenas_ > kMaxSpareArenas) return fail("too many spare arenas");

  int highest = -1;
  for (uint32_t c = 1; c < kArenaUnits; ++c) {
    uint32_t count = 0;
    Pos previous = 0;
    for (Pos pos = heads_[c]; pos; pos = At(pos)->Next()) {
      Header* block = At(pos);
      if (!block->IsFree() || static_cast<uint32_t>(block->size) != c) {
        return fail("class " + std::to_string(c) + " holds a block that does not belong");
      }
      if (block->Previous() != previous) return fail("class " + std::to_string(c) + ": bad back link");
      previous = pos;
      if (++count > free_in_arenas[c]) return fail("class " + std::to_string(c) + ": list too long");
    }
    if (count != free_in_arenas[c]) return fail("class " + std::to_string(c) + ": free block missing from its list");
    const bool has = count > 0;
    if (has) highest = static_cast<int>(c);
    if (((level2_[c >> 5] >> (c & 31)) & 1) != has) return fail("level-2 bit of class " + std::to_string(c));
  }
  for (uint32_t w = 0; w < kLevel2Words; ++w) {
    if (((level1_[w >> 5] >> (w & 31)) & 1) != (level2_[w] != 0)) return fail("level-1 bit " + std::to_string(w));
  }
  for (uint32_t g = 0; g < kLevel1Words; ++g) {
    if (((level0_ >> g) & 1) != (level1_[g] != 0)) return fail("level-0 bit " + std::to_string(g));
  }
  if (highest != highest_class_) return fail("highest class is " + std::to_string(highest_class_) + ", should be " + std::to_string(highest));
  return true;
}

// --- process-wide manager ---------------------------------------------------

namespace {
std::mutex g_start_lock;
std::atomic<CBlockMemoryManager*> g_manager{nullptr};
alignas(CBlockMemoryManager) unsigned char g_manager_storage[sizeof(CBlockMemoryManager)];
}  // namespace

void MemoryStart() {
  std::lock_guard<std::mutex> hold(g_start_lock);
  if (g_manager.load() == nullptr) g_manager.store(new (g_manager_storage) CBlockMemoryManager());
}

void MemoryShutdown() {
  std::lock_guard<std::mutex> hold(g_start_lock);
  CBlockMemoryManager* manager = g_manager.exchange(nullptr);
  if (manager != nullptr) manager->~CBlockMemoryManager();
}

CBlockMemoryManager& ProcessMemory() {
  CBlockMemoryManager* manager = g_manager.load(std::memory_order_acquire);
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

size_t MemoryBlockSize(const void* block) { return CBlockMemoryManager::BlockSize(block); }

}  // namespace fw
