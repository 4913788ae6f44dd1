// The C++ heap of a device program, counted against the device's memory
// budget: replacements of the global allocation functions over malloc that
// charge each block's usable size. When the budget or the system refuses,
// the new-handler is called as the standard asks (a program routes it into
// its not-enough-memory error), and without one std::bad_alloc is thrown.
//
// Linked into device programs only. Blocks stay plain malloc blocks, so one
// freed with free() elsewhere keeps its count (the count errs high only).
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "platform/system_memory.h"

namespace {

void* Take(size_t bytes, size_t alignment) {
  if (bytes == 0) bytes = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(bytes);
  } else if (::posix_memalign(&p, alignment, bytes) != 0) {
    p = nullptr;
  }
  if (p == nullptr) return nullptr;
  if (!platform::ChargeHeapMemory(malloc_usable_size(p))) {
    std::free(p);
    return nullptr;
  }
  return p;
}

void* Allocate(size_t bytes, size_t alignment) {
  for (;;) {
    if (void* p = Take(bytes, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AllocateOrNull(size_t bytes, size_t alignment) noexcept {
  try {
    return Allocate(bytes, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void Give(void* p) noexcept {
  if (p == nullptr) return;
  platform::ReleaseHeapMemory(malloc_usable_size(p));
  std::free(p);
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

// Named by the link of every program that takes these replacements, so that
// they are linked even where another definition (a sanitizer's) is at hand.
extern "C" const int klb_heap_budget_linked = 1;

void* operator new(size_t n) { return Allocate(n, kPlain); }
void* operator new[](size_t n) { return Allocate(n, kPlain); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n, kPlain); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n, kPlain); }
void* operator new(size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new[](size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
