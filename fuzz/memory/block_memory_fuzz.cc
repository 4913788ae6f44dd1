// Random allocate/release/flush sequences against the block memory manager,
// with every invariant checked every few steps and at the end (checking
// after each step made long sequences too slow to try): blocks tile their arenas, free
// neighbours are merged, the free lists and the three bitmap levels agree,
// cached blocks are allocated blocks of their class, at most one empty arena
// is kept, live blocks never overlap and keep their contents. Bursts of one
// size fill the thread cache past its limits. Inputs of odd length run
// without the thread cache.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/block_memory.h"

namespace {

struct Live {
  unsigned char* data;
  size_t bytes;
  unsigned char fill;
};

void Fail(const std::string& why) {
  std::fprintf(stderr, "invariant broken: %s\n", why.c_str());
  std::abort();
}

// Steps between two full checks; a released block's contents are checked at
// once all the same.
constexpr int kCheckEvery = 32;

void CheckContents(const Live& l) {
  for (size_t b = 0; b < l.bytes; b += 1 + b / 16) {
    if (l.data[b] != l.fill) Fail("a live block was overwritten");
  }
}

void CheckNoOverlap(const std::vector<Live>& live) {
  std::map<uintptr_t, uintptr_t> ranges;
  for (const Live& l : live) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(l.data);
    const uintptr_t end = start + (l.bytes ? l.bytes : 1);
    auto next = ranges.lower_bound(start);
    if (next != ranges.end() && next->first < end) Fail("two live blocks overlap");
    if (next != ranges.begin() && std::prev(next)->second > start) Fail("two live blocks overlap");
    ranges[start] = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CBlockMemoryManager m(size % 2 ? fw::ThreadCaching::kOff : fw::ThreadCaching::kOn);
  std::vector<Live> live;
  size_t live_bytes = 0;
  size_t i = 0;
  auto next_byte = [&]() -> unsigned { return i < size ? data[i++] : 0; };
  unsigned char fill = 1;
  int steps = 0;

  while (i < size) {
    const unsigned op = next_byte();
    if ((op & 3) != 0 || live.empty()) {
      // Sizes mostly small, sometimes up to the arena limit, rarely a system block.
      size_t bytes = next_byte() | next_byte() << 8;
      if ((op & 0xF0) == 0xF0)
        bytes = bytes * 4 + 200000;
      else if ((op & 0xC0) == 0xC0)
        bytes = bytes & 0x3FFF;
      else
        bytes &= 0x3FF;
      if (live_bytes + bytes > (64u << 20)) continue;
      auto* p = static_cast<unsigned char*>(m.Allocate(bytes));
      if (reinterpret_cast<uintptr_t>(p) % 8 != 0) Fail("misaligned block");
      if (fw::CBlockMemoryManager::BlockSize(p) != (bytes ? bytes : 1)) Fail("block size lost");
      std::memset(p, fill, bytes);
      live.push_back({p, bytes, fill});
      live_bytes += bytes;
      fill = static_cast<unsigned char>(fill % 250 + 1);
    } else if ((op & 0x0C) == 0x0C) {
      m.FlushThreadCache();
    } else if ((op & 0x0C) == 0x08) {
      // A burst: many blocks of one size allocated, then released, so that
      // the thread cache's lists overflow and its byte limit is reached.
      const unsigned count = next_byte() * 4;
      const size_t bytes = 1 + (next_byte() | next_byte() << 8) % 2048;
      std::vector<void*> burst;
      for (unsigned b = 0; b < count; ++b) burst.push_back(m.Allocate(bytes));
      for (void* p : burst) m.Release(p);
    } else {
      const size_t k = (next_byte() | next_byte() << 8) % live.size();
      const Live l = live[k];
      CheckContents(l);
      m.Release(l.data);
      live_bytes -= l.bytes;
      live[k] = live.back();
      live.pop_back();
    }
    if (++steps % kCheckEvery != 0 && i < size) continue;
    std::string why;
    if (!m.CheckIntegrity(&why)) Fail(why);
    CheckNoOverlap(live);
    if (m.SpareArenas() > 1) Fail("more than one spare arena");
  }
  std::string why;
  if (!m.CheckIntegrity(&why)) Fail(why);
  CheckNoOverlap(live);
  for (const Live& l : live) {
    CheckContents(l);
    m.Release(l.data);
  }
  if (!m.CheckIntegrity(&why)) Fail(why);
  m.FlushThreadCache();
  if (!m.CheckIntegrity(&why)) Fail(why);
  if (m.ArenaCount() > 1) Fail("more than one arena kept after releasing everything");
  return 0;
}
