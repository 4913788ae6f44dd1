// The block map read on demand against the map read whole: over a valid
// owner table both give every block alike and the lazy one reports nothing;
// over a damaged one the lazy map may report the damage or answer, but only
// with a block of the file.
//
// Input: a byte of stream count, a byte of block count per stream (255: a
// free slot), a byte of entry count, two bytes per owner entry (stream, with
// values past the last stream meaning a free block or, for odd ones, an
// entry naming no stream; place), then pairs of bytes asking for (stream,
// place). A chunk of four entries makes the searches run on small tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "poi/container/bytes.h"
#include "poi/container/lazy_block_map.h"

namespace {

struct Damage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr uint32_t kFree = poi::CLazyBlockMap::kNoStream;

// The whole table read at once; false when it is damaged.
bool Reference(const std::vector<uint32_t>& owners, const std::vector<uint32_t>& blocks,
               std::vector<std::vector<uint32_t>>* lists) {
  lists->assign(blocks.size(), {});
  for (size_t s = 0; s < blocks.size(); ++s) {
    if (blocks[s] != kFree) (*lists)[s].assign(blocks[s], kFree);
  }
  for (uint32_t k = 0; k * 2 < owners.size(); ++k) {
    const uint32_t s = owners[k * 2], p = owners[k * 2 + 1];
    if (s == kFree && p == kFree) continue;
    if (s >= blocks.size() || blocks[s] == kFree || p >= blocks[s] || (*lists)[s][p] != kFree)
      return false;
    (*lists)[s][p] = k;
  }
  for (const std::vector<uint32_t>& list : *lists) {
    for (uint32_t b : list) {
      if (b == kFree) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  const uint32_t streams = next() % 8 + 1;
  std::vector<uint32_t> blocks(streams);
  for (uint32_t& b : blocks) b = next();
  for (uint32_t& b : blocks) b = b == 255 ? kFree : b;
  const uint32_t entries = next();
  std::vector<uint32_t> owners;
  for (uint32_t k = 0; k < entries; ++k) {
    uint32_t s = next();
    const uint32_t p = next();
    if (s >= streams) {
      owners.push_back(s % 2 ? s : kFree);
      owners.push_back(s % 2 ? p : kFree);
      continue;
    }
    owners.push_back(s);
    owners.push_back(p);
  }
  std::vector<std::vector<uint32_t>> lists;
  const bool valid = Reference(owners, blocks, &lists);
  try {
    poi::CLazyBlockMap map(
        entries, blocks,
        [&](uint32_t first, uint32_t count, uint8_t* out) {
          if (uint64_t{first} + count > entries) std::abort();
          for (uint32_t j = 0; j < count * 2; ++j)
            poi::StoreU32(out + j * 4, owners[first * 2 + j]);
        },
        [](const std::string& what, int64_t) { throw Damage(what); }, 4);
    while (at + 1 < size) {
      const uint32_t s = next() % streams;
      const uint32_t p = next();
      if (blocks[s] == kFree || p >= blocks[s]) continue;
      const uint32_t b = map.Block(s, p);
      if (b >= entries || owners[b * 2] != s || owners[b * 2 + 1] != p ||
          (valid && b != lists[s][p]))
        std::abort();
    }
  } catch (const Damage&) {
    if (valid) std::abort();
  }
  return 0;
}
