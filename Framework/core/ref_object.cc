/*
 * Routes reference-counted object memory through the block memory manager and keeps a lazily
 * created, mutex-guarded array of objects to destroy at program end.
 */
#include "core/ref_object.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "core/block_memory.h"

namespace fw {

void* CRefObject::operator new(size_t bytes) { return MemoryAllocate(bytes); }

void CRefObject::operator delete(void* block) { MemoryRelease(block); }

namespace {
struct CleanupArray {
  CRefObject** items;
  int count;
  int capacity;
};
CleanupArray* g_cleanup = nullptr;
std::mutex g_cleanup_lock;
constexpr int kInitialCleanupCapacity = 10;
}  // namespace

void CCleanupList::Register(CRefObject* object) {
  std::lock_guard<std::mutex> hold(g_cleanup_lock);
  // The array is created on the first registration with room for 10 entries, and doubled when
  // full.
  if (g_cleanup == nullptr) {
    g_cleanup = static_cast<CleanupArray*>(MemoryAllocate(sizeof(CleanupArray)));
    g_cleanup->count = 0;
    g_cleanup->capacity = kInitialCleanupCapacity;
    g_cleanup->items =
        static_cast<CRefObject**>(MemoryAllocate(sizeof(CRefObject*) * kInitialCleanupCapacity));
  }
  if (g_cleanup->count == g_cleanup->capacity) {
    const int grown = g_cleanup->capacity * 2;
    auto* items = static_cast<CRefObject**>(MemoryAllocate(sizeof(CRefObject*) * grown));
    std::memcpy(items, g_cleanup->items, sizeof(CRefObject*) * g_cleanup->count);
    MemoryRelease(g_cleanup->items);
    g_cleanup->items = items;
    g_cleanup->capacity = grown;
  }
  g_cleanup->items[g_cleanup->count++] = object;
}

void CCleanupList::RunCleanup() {
  CleanupArray* list;
  {
    std::lock_guard<std::mutex> hold(g_cleanup_lock);
    // Detaching the list under the lock and deleting outside it keeps destructors off the lock,
    // and objects registered during cleanup go to a new list this run leaves alone.
    list = std::exchange(g_cleanup, nullptr);
  }
  if (list == nullptr) return;
  // Deletes directly, ignoring reference counts; friendship grants access to the protected
  // destructors.
  for (int i = 0; i < list->count; ++i) delete list->items[i];
  MemoryRelease(list->items);
  MemoryRelease(list);
}

int CCleanupList::Count() {
  std::lock_guard<std::mutex> hold(g_cleanup_lock);
  return g_cleanup ? g_cleanup->count : 0;
}

}  // namespace fw
