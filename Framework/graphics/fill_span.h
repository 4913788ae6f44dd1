// The one run writer behind fills and run-length images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fw {

using AliasedWord = uint32_t __attribute__((may_alias));

// From this many words on, x86-64's repeated string store writes the words:
// the processor fills whole cache lines at memset's speed. Rows of a screen
// are shorter and go faster through the plain loop, which the compiler
// turns into vector stores.
inline constexpr size_t kRepeatedStoreWords = 1024;

// Writes `colour` to `count` pixels from `p`. Runs over 12 pixels go out as
// 32-bit words holding the colour twice, after one 16-bit store when `p` is
// not 4-byte aligned and with one more for an odd remainder.
inline void FillSpan(uint16_t* p, size_t count, uint16_t colour) {
  if (count <= 12) {
    for (size_t i = 0; i < count; ++i) p[i] = colour;
    return;
  }
  if (reinterpret_cast<uintptr_t>(p) & 2) {
    *p++ = colour;
    --count;
  }
  const uint32_t twice = colour | uint32_t{colour} << 16;
  auto* words = reinterpret_cast<AliasedWord*>(p);
  size_t n = count / 2;
#if defined(__x86_64__)
  if (n >= kRepeatedStoreWords) {
    void* to = words;
    asm volatile("rep stosl" : "+D"(to), "+c"(n) : "a"(twice) : "memory");
  }
#endif
  for (size_t i = 0; i < n; ++i) words[i] = twice;
  if (count & 1) p[count - 1] = colour;
}

}  // namespace fw
