/*
 * Hands out page-rounded anonymous mappings and keeps two running totals, one for mapped pages and
 * one for bytes the C++ heap has charged, which are checked together against one adjustable
 * budget. AcquireSystemPages charges the rounded size before mapping and takes the charge back if
 * mmap fails. ReleaseSystemPages unmaps and uncharges the size rounded the same way, so a caller
 * must pass the size it acquired with. All counters are relaxed atomics, and a budget lowered
 * below current use only makes later charges fail.
 */
#include "platform/system_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {
namespace {

// Zero means no limit; Charge reads it afresh on every attempt.
std::atomic<size_t> g_budget{0};
std::atomic<size_t> g_in_use{0};
std::atomic<size_t> g_heap_in_use{0};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// With 4096-byte pages, 1 becomes 4096 and 4097 becomes 8192; the sum can wrap near SIZE_MAX,
// which is why AcquireSystemPages refuses sizes above SIZE_MAX / 2 first.
size_t RoundToPages(size_t bytes) {
  const size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

// Reserves `bytes` in `counter` against the budget, which the pages and the
// heap share; false when that would exceed it.
bool Charge(std::atomic<size_t>& counter, const std::atomic<size_t>& other, size_t bytes) {
  size_t used = counter.load(std::memory_order_relaxed);
  for (;;) {
    const size_t budget = g_budget.load(std::memory_order_relaxed);
    const size_t total = used + other.load(std::memory_order_relaxed);
    // The first test keeps total + bytes from wrapping; a failed exchange reloads `used`, and the
    // loop then re-reads the budget and the other counter.
    if (bytes > SIZE_MAX - total || (budget != 0 && total + bytes > budget)) return false;
    if (counter.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed)) return true;
  }
}

}  // namespace

void* AcquireSystemPages(size_t bytes, size_t alignment) {
  const size_t page = PageSize();
  if (bytes == 0) bytes = 1;
  if (bytes > SIZE_MAX / 2) return nullptr;
  if (alignment < page) alignment = page;
  const size_t size = RoundToPages(bytes);
  if (!Charge(g_in_use, g_heap_in_use, size)) return nullptr;

  // Over-map by the alignment, then trim both ends so the result is aligned.
  const size_t span = alignment > page ? size + alignment : size;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    g_in_use.fetch_sub(size, std::memory_order_relaxed);
    return nullptr;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // Rounds start up to the next multiple of alignment; since that moves it by less than one
  // alignment, the over-mapped span always leaves size bytes after it.
  const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + span;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  return reinterpret_cast<void*>(aligned);
}

void ReleaseSystemPages(void* pages, size_t bytes) {
  if (pages == nullptr) return;
  if (bytes == 0) bytes = 1;
  const size_t size = RoundToPages(bytes);
  munmap(pages, size);
  g_in_use.fetch_sub(size, std::memory_order_relaxed);
}

void SetSystemMemoryBudget(size_t bytes) { g_budget.store(bytes, std::memory_order_relaxed); }

size_t SystemMemoryBudget() { return g_budget.load(std::memory_order_relaxed); }

size_t SystemMemoryInUse() { return g_in_use.load(std::memory_order_relaxed); }

bool ChargeHeapMemory(size_t bytes) { return Charge(g_heap_in_use, g_in_use, bytes); }

void ReleaseHeapMemory(size_t bytes) {
  // Never below zero, whatever a caller hands back.
  size_t used = g_heap_in_use.load(std::memory_order_relaxed);
  // Clamps at zero, so releasing more than was charged leaves the heap count at 0.
  while (!g_heap_in_use.compare_exchange_weak(used, used > bytes ? used - bytes : 0,
                                              std::memory_order_relaxed)) {
  }
}

size_t HeapMemoryInUse() { return g_heap_in_use.load(std::memory_order_relaxed); }

}  // namespace platform
