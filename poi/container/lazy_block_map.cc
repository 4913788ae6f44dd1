#include "poi/container/lazy_block_map.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "poi/container/bytes.h"

namespace poi {
namespace {

// A stream holding fewer than one block in this many is left to the cursor.
constexpr uint64_t kSparse = 64;
// Searches may look at this share of the entries (plus a floor) in all
// before the cursor takes over for good.
constexpr uint64_t kSearchShare = 8;
constexpr uint64_t kSearchFloor = 65536;
// Pages of entries one search reads before it gives up.
constexpr uint32_t kSearchPages = 48;
// Entries read at open.
constexpr uint32_t kOpenEntries = 1024;
// How far back a search looks for a known place to start from.
constexpr uint32_t kNeighbours = 64;

}  // namespace

CLazyBlockMap::CLazyBlockMap(uint32_t block_count, std::vector<uint32_t> stream_blocks,
                             ReadEntries read, Damaged damaged, uint32_t chunk_entries)
    : block_count_(block_count),
      stream_blocks_(std::move(stream_blocks)),
      read_(std::move(read)),
      damaged_(std::move(damaged)),
      known_(stream_blocks_.size()),
      found_(stream_blocks_.size()),
      anchors_(stream_blocks_.size()),
      pages_((uint64_t{block_count} + kPageEntries - 1) >> kPageBits),
      chunk_entries_(std::max<uint32_t>(chunk_entries, 1)) {
  for (size_t s = 0; s < stream_blocks_.size(); ++s) {
    if (stream_blocks_[s] != kNoStream)
      known_[s].resize((uint64_t{stream_blocks_[s]} + kKnownPage - 1) >> kKnownBits);
  }
  // Enough for the tables of a file, and the whole map of a small one.
  ReadChunk(std::min(chunk_entries_, kOpenEntries));
}

CLazyBlockMap::~CLazyBlockMap() = default;

uint32_t& CLazyBlockMap::KnownSlot(uint32_t stream, uint32_t place) {
  std::unique_ptr<uint32_t[]>& page = known_[stream][place >> kKnownBits];
  if (!page) page = std::make_unique<uint32_t[]>(kKnownPage);
  return page[place & (kKnownPage - 1)];
}

void CLazyBlockMap::Record(uint32_t k, uint32_t stream, uint32_t place) {
  if (stream >= stream_blocks_.size() || stream_blocks_[stream] == kNoStream) {
    damaged_("block owned by no stream", k);
    std::abort();
  }
  if (place >= stream_blocks_[stream]) {
    damaged_("block index does not fit its stream", k);
    std::abort();
  }
  uint32_t& known = KnownSlot(stream, place);
  if (known != 0 && known != k + 1) {
    damaged_("block index does not fit its stream", k);
    std::abort();
  }
  if (known == 0) ++found_[stream];
  known = k + 1;
}

void CLazyBlockMap::Entry(uint32_t k, uint32_t* stream, uint32_t* place) {
  const uint32_t page = k >> kPageBits;
  if (!pages_[page]) {
    const uint32_t first = page << kPageBits;
    const uint32_t n = std::min(kPageEntries, block_count_ - first);
    pages_[page] = std::make_unique<uint8_t[]>(size_t{n} * 8);
    read_(first, n, pages_[page].get());
    entries_read_ += n;
  }
  const uint8_t* e = &pages_[page][size_t{k & (kPageEntries - 1)} * 8];
  *stream = LoadU32(e);
  *place = LoadU32(e + 4);
}

uint32_t CLazyBlockMap::Find(uint32_t stream, uint32_t place) {
  const uint64_t blocks = stream_blocks_[stream];
  const bool dense = blocks * kSparse >= block_count_;
  uint32_t block;
  if (dense && searched_ <= block_count_ / kSearchShare + kSearchFloor &&
      Search(stream, place, &block))
    return block;
  Advance(stream, place);
  // At the end every stream was found whole.
  return Known(stream, place) - 1;
}

namespace {

// 0.5, 0.25, 0.75, 0.125, 0.625, ...: points that cover a range evenly
// however many are taken.
double Spread(uint32_t j) {
  uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit, j >>= 1) r = (r << 1) | (j & 1);
  return r / 4294967296.0;
}

}  // namespace

bool CLazyBlockMap::Search(uint32_t stream, uint32_t place, uint32_t* block) {
  // Bounds: the nearest places known on either side, from earlier searches
  // or the cursor, below which everything is known.
  const uint32_t total = stream_blocks_[stream];
  std::map<uint32_t, uint32_t>& anchors = anchors_[stream];
  int64_t lo_k = cursor_, lo_p = -1, hi_k = block_count_, hi_p = total;
  const auto next = anchors.upper_bound(place);
  if (next != anchors.end()) {
    hi_k = next->second;
    hi_p = next->first;
  }
  if (next != anchors.begin() && int64_t{std::prev(next)->second} + 1 > lo_k) {
    lo_k = int64_t{std::prev(next)->second} + 1;
    lo_p = std::prev(next)->first;
  }
  for (uint32_t q = place; q > 0 && place - q < kNeighbours; --q) {
    const uint32_t known = Known(stream, q - 1);
    if (known != 0) {
      if (int64_t{known} > lo_k) {
        lo_k = known;
        lo_p = q - 1;
      }
      break;
    }
  }
  // The entry of block k, (s, p), when s is the stream: the target, or a
  // new bound.
  bool moved = true;
  auto take = [&](int64_t k, uint32_t s, uint32_t p) {
    Record(static_cast<uint32_t>(k), s, p);
    if (p == place) return true;
    if (p < place && k >= lo_k) {
      lo_k = k + 1;
      lo_p = p;
      moved = true;
    } else if (p > place && k < hi_k) {
      hi_k = k;
      hi_p = p;
      moved = true;
    }
    return false;
  };
  // Other large streams met on a page: their first and last blocks there
  // bound their own searches later.
  struct Seen {
    uint32_t stream, first_k, first_p, last_k, last_p;
  };
  std::vector<Seen> seen;
  uint32_t spread = 1;
  for (uint32_t pages = 0; pages < kSearchPages; ++pages) {
    if (lo_k >= hi_k || lo_p >= int64_t{place} || hi_p <= int64_t{place}) break;
    if (moved) {
      // Writers often add a stream's blocks in runs: the blocks that continue
      // the bounds' runs to the target are the first guesses.
      moved = false;
      spread = 1;
      for (const int64_t k : {lo_p >= 0 ? lo_k + (place - lo_p - 1) : -1,
                              hi_p < total ? hi_k - (hi_p - place) : -1}) {
        if (k < lo_k || k >= hi_k) continue;
        uint32_t s, p;
        Entry(static_cast<uint32_t>(k), &s, &p);
        if (s == stream && take(k, s, p)) {
          *block = static_cast<uint32_t>(k);
          return true;
        }
      }
    }
    // One page of entries around a point between the bounds: interpolated
    // first; then the last page, as a stream written whole when its session
    // ended (a large array kept in memory meanwhile) lies at the end; then
    // points spread evenly from the top down.
    const auto span = static_cast<double>(hi_k - lo_k);
    double step;
    if (spread == 1) {
      // The stream's density between the bounds, or over the whole file.
      const bool bounded = lo_p >= 0 && hi_p < total;
      const double density =
          bounded ? double(hi_p - lo_p) / double(hi_k - lo_k + 1) : double(total) / block_count_;
      step = std::min(span - 1, double(place - lo_p - 1) / density);
    } else if (spread == 2) {
      step = span - 1;
    } else {
      step = (1 - Spread(spread - 2)) * span;
    }
    const int64_t at = lo_k + static_cast<int64_t>(step);
    ++spread;
    const int64_t first = std::max<int64_t>(lo_k, at & ~int64_t{kPageEntries - 1});
    const int64_t last = std::min<int64_t>(hi_k, (at | (kPageEntries - 1)) + 1);
    searched_ += static_cast<uint64_t>(last - first);
    seen.clear();
    for (int64_t k = first; k < last && k < hi_k; ++k) {
      uint32_t s, p;
      Entry(static_cast<uint32_t>(k), &s, &p);
      if (s == stream) {
        if (take(k, s, p)) {
          *block = static_cast<uint32_t>(k);
          return true;
        }
      } else if (s < stream_blocks_.size() && stream_blocks_[s] != kNoStream &&
                 p < stream_blocks_[s]) {
        if (seen.empty() || seen.back().stream != s) {
          auto it =
              std::find_if(seen.begin(), seen.end(), [s](const Seen& e) { return e.stream == s; });
          if (it == seen.end()) {
            seen.push_back({s, static_cast<uint32_t>(k), p, static_cast<uint32_t>(k), p});
            continue;
          }
          std::iter_swap(it, seen.end() - 1);
        }
        seen.back().last_k = static_cast<uint32_t>(k);
        seen.back().last_p = p;
      }
    }
    for (const Seen& e : seen) {
      if (uint64_t{stream_blocks_[e.stream]} * kSparse < block_count_) continue;
      anchors_[e.stream].emplace(e.first_p, e.first_k);
      anchors_[e.stream].emplace(e.last_p, e.last_k);
    }
    if (moved) {
      if (lo_p >= 0) anchors.emplace(static_cast<uint32_t>(lo_p), static_cast<uint32_t>(lo_k - 1));
      if (hi_p < total) anchors.emplace(static_cast<uint32_t>(hi_p), static_cast<uint32_t>(hi_k));
    }
  }
  return false;
}

void CLazyBlockMap::Advance(uint32_t stream, uint32_t place) {
  while (!whole_) {
    ReadChunk(chunk_entries_);
    if (Known(stream, place) != 0) return;
  }
}

void CLazyBlockMap::ReadChunk(uint32_t most) {
  if (cursor_ < block_count_) {
    const uint32_t n = std::min(most, block_count_ - cursor_);
    chunk_.resize(size_t{n} * 8);
    read_(cursor_, n, chunk_.data());
    entries_read_ += n;
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t s = LoadU32(&chunk_[size_t{j} * 8]);
      const uint32_t p = LoadU32(&chunk_[size_t{j} * 8 + 4]);
      if (s == kNoStream && p == kNoStream) continue;  // a free block
      Record(cursor_ + j, s, p);
    }
    cursor_ += n;
    // Searches never look below the cursor again.
    for (; dropped_pages_ < (cursor_ >> kPageBits); ++dropped_pages_)
      pages_[dropped_pages_].reset();
  }
  if (cursor_ < block_count_ || whole_) return;
  // Every entry is read: each stream must have found all its blocks.
  whole_ = true;
  chunk_ = std::vector<uint8_t>();
  for (uint32_t s = 0; s < stream_blocks_.size(); ++s) {
    if (stream_blocks_[s] != kNoStream && found_[s] != stream_blocks_[s]) {
      damaged_("stream " + std::to_string(s) + " is missing a block", -1 - int64_t{s});
      std::abort();
    }
  }
}

}  // namespace poi
