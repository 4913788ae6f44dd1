// System pages for the block memory manager.
//
// Every arena and every large block of the block memory manager comes from
// here. The pages are counted against a process-wide budget so that running
// out of memory can be reproduced at will: an emulated device sets it from its
// profile, tests set it directly. Programs that link platform_heap_budget
// (every device program) count the C++ heap against the same budget.
// Thread-safe.
#pragma once

#include <cstddef>

namespace platform {

// Returns `bytes` of zero-filled read/write memory whose address is a multiple
// of `alignment` (a power of two, at least the page size; 0 means the page
// size), or null when the budget or the system refuses.
void* AcquireSystemPages(size_t bytes, size_t alignment = 0);

// Gives back memory obtained from AcquireSystemPages with the same `bytes`.
void ReleaseSystemPages(void* pages, size_t bytes);

// Limits the bytes that may be held at once; 0 removes the limit.
void SetSystemMemoryBudget(size_t bytes);
size_t SystemMemoryBudget();

// Bytes currently held, rounded to whole pages.
size_t SystemMemoryInUse();

// The C++ heap's share of the budget: ChargeHeapMemory is false (and counts
// nothing) when `bytes` more would pass the budget together with the pages.
bool ChargeHeapMemory(size_t bytes);
void ReleaseHeapMemory(size_t bytes);
size_t HeapMemoryInUse();

}  // namespace platform
