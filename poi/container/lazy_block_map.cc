#include "poi/container/lazy_block_map.h"

#include <algorithm>
#include <cstring>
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
// Neighbours of an extrapolated block looked at before its whole page.
constexpr int64_t kNear = 24;
// Within this many places of a known one, the density seen near it guides.
constexpr int64_t kLocalPlaces = 512;
// Entries after a target found that way taken in with it.
constexpr int64_t kAhead = 128;
// Entries a block found inside a run brings in with it when read alone: the
// blocks of the page of an array that asked for it, as a rule.
constexpr uint32_t kRunEntries = 16;
// Runs at the end of the file whose ends are looked for at open.
constexpr int kTailRuns = 2;
// Ways a search may take to its next page (the last ones spread at random).
constexpr uint32_t kWays = 40;
// How far back a search looks for a known place to start from.
constexpr uint32_t kNeighbours = 64;

}  // namespace

CLazyBlockMap::CLazyBlockMap(uint32_t block_count, std::vector<uint32_t> stream_blocks,
                             ReadEntries read, Damaged damaged, uint32_t chunk_entries)
    : block_count_(block_count),
      stream_blocks_(std::move(stream_blocks)),
      read_(std::move(read)),
      damaged_(std::move(damaged)),
      known_base_(stream_blocks_.size()),
      found_(stream_blocks_.size()),
      anchors_(stream_blocks_.size()),
      slopes_(stream_blocks_.size()),
      met_by_stream_(stream_blocks_.size()),
      chunk_entries_(std::max<uint32_t>(chunk_entries, 1)) {
  uint64_t pages = 0;
  for (size_t s = 0; s < stream_blocks_.size(); ++s) {
    known_base_[s] = static_cast<uint32_t>(pages);
    if (stream_blocks_[s] != kNoStream)
      pages += (uint64_t{stream_blocks_[s]} + kKnownPage - 1) >> kKnownBits;
    if (pages > UINT32_MAX) {
      damaged_("stream lengths need more blocks than the file has", -1 - int64_t(s));
      std::abort();
    }
  }
  known_groups_.resize(static_cast<size_t>((pages + kKnownGroup - 1) >> kKnownGroupBits));
  loads_.Resize(static_cast<uint32_t>((uint64_t{block_count} + kLoadEntries - 1) >> kLoadBits));
  // Enough for the tables of a file, and the whole map of a small one.
  ReadChunk(std::min(chunk_entries_, kOpenEntries));
  if (!whole_) FollowTailRuns();
}

CLazyBlockMap::~CLazyBlockMap() = default;

void* CLazyBlockMap::Zeroed(size_t bytes) {
  const size_t words = (bytes + 7) / 8;
  if (kArenaWords - arena_used_ < words) {
    arena_.push_back(std::make_unique_for_overwrite<uint64_t[]>(kArenaWords));
    arena_used_ = 0;
  }
  uint64_t* at = &arena_.back()[arena_used_];
  arena_used_ += words;
  std::fill_n(at, words, uint64_t{0});
  return at;
}

uint32_t& CLazyBlockMap::KnownSlot(uint32_t stream, uint32_t place) {
  // Records come in runs of places as a rule: the page of the last one is
  // kept at hand.
  const uint32_t index = known_base_[stream] + (place >> kKnownBits);
  if (index != last_known_index_) {
    uint32_t**& group = known_groups_[index >> kKnownGroupBits];
    if (!group) group = static_cast<uint32_t**>(Zeroed(kKnownGroup * sizeof(uint32_t*)));
    uint32_t*& page = group[index & (kKnownGroup - 1)];
    if (!page) {
      const uint32_t first = place & ~(kKnownPage - 1);
      page = static_cast<uint32_t*>(
          Zeroed(std::min(kKnownPage, stream_blocks_[stream] - first) * sizeof(uint32_t)));
    }
    last_known_index_ = index;
    last_known_page_ = page;
  }
  return last_known_page_[place & (kKnownPage - 1)];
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

void CLazyBlockMap::DropKept(size_t slot) {
  uint8_t*& room = loads_[kept_[slot]];
  free_units_.push_back(room);
  room = nullptr;
  kept_[slot] = kNoStream;
}

uint8_t* CLazyBlockMap::SpareUnit() {
  // A long walk reads the whole map in time; only the latest loads stay,
  // and the oldest one's room takes the next (Keep puts the next unit in
  // the slot emptied here).
  if (free_units_.empty() && kept_.size() == kKeptLoads && kept_[next_kept_] != kNoStream)
    DropKept(next_kept_);
  if (free_units_.empty()) {
    constexpr size_t kPerChunk = 16;
    unit_chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kPerChunk * kLoadEntries * 8));
    for (size_t i = kPerChunk; i-- > 0;)
      free_units_.push_back(&unit_chunks_.back()[i * kLoadEntries * 8]);
  }
  uint8_t* room = free_units_.back();
  free_units_.pop_back();
  return room;
}

void CLazyBlockMap::Keep(uint32_t unit, uint8_t* bytes) {
  loads_[unit] = bytes;
  if (kept_.size() < kKeptLoads) {
    kept_.push_back(unit);
    return;
  }
  // The slot SpareUnit emptied, or the oldest one.
  if (kept_[next_kept_] != kNoStream) DropKept(next_kept_);
  kept_[next_kept_] = unit;
  next_kept_ = (next_kept_ + 1) % kKeptLoads;
}

void CLazyBlockMap::Load(uint32_t first, uint32_t last) {
  // A system read costs about as much as a few KiB of copying, so the units
  // missing in a range come in one read per stretch of them.
  const uint32_t end_unit = static_cast<uint32_t>((uint64_t{last} + kLoadEntries - 1) >> kLoadBits);
  for (uint32_t u = first >> kLoadBits; u < end_unit;) {
    if (Loaded(u)) {
      ++u;
      continue;
    }
    uint32_t v = u + 1;
    while (v < end_unit && !Loaded(v)) ++v;
    const uint32_t from = u << kLoadBits;
    const auto to =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{v} << kLoadBits, block_count_));
    // A unit is held only once its entries are read: after a failed read
    // nothing may look read.
    if (v - u == 1) {
      uint8_t* room = SpareUnit();
      try {
        read_(from, to - from, room);
      } catch (...) {
        free_units_.push_back(room);
        throw;
      }
      Keep(u, room);
    } else {
      load_scratch_.resize(size_t{to - from} * 8);
      read_(from, to - from, load_scratch_.data());
      for (uint32_t w = u; w < v; ++w) {
        const uint32_t at = (w << kLoadBits) - from;
        const uint32_t n = std::min(kLoadEntries, to - from - at);
        uint8_t* room = SpareUnit();
        std::memcpy(room, load_scratch_.data() + size_t{at} * 8, size_t{n} * 8);
        Keep(w, room);
      }
    }
    entries_read_ += to - from;
    u = v;
  }
}

const uint8_t* CLazyBlockMap::Entries(uint32_t k) {
  const uint32_t unit = k >> kLoadBits;
  if (!Loaded(unit)) Load(k, k + 1);
  return &loads_[unit][size_t{k & (kLoadEntries - 1)} * 8];
}

void CLazyBlockMap::Entry(uint32_t k, uint32_t* stream, uint32_t* place) {
  const uint8_t* e = Entries(k);
  *stream = LoadU32(e);
  *place = LoadU32(e + 4);
}

void CLazyBlockMap::AddAnchor(uint32_t stream, uint32_t place, uint32_t block) {
  std::vector<Anchor>& anchors = anchors_[stream];
  const auto at = std::lower_bound(anchors.begin(), anchors.end(), place,
                                   [](const Anchor& a, uint32_t q) { return a.place < q; });
  if (at == anchors.end() || at->place != place) anchors.insert(at, {place, block});
}

bool CLazyBlockMap::Predict(uint32_t stream, uint32_t place, uint32_t* block) {
  // Arrays written whole at once lie in long runs, and most of their blocks
  // are found from the runs' ends without a search: the block `place`
  // would have if the run through the known place below it went on, taken
  // when the known place above it (if any) continues that run too, or when
  // the stream's last search met a run; else the block it would have if the
  // run through the known place above it reached back to it, unless a
  // search saw the stream spread out.
  const std::vector<Anchor>& anchors = anchors_[stream];
  const auto next = std::upper_bound(anchors.begin(), anchors.end(), place,
                                     [](uint32_t q, const Anchor& a) { return q < a.place; });
  const Anchor* below = next != anchors.begin() ? &*std::prev(next) : nullptr;
  const Anchor* above = next != anchors.end() ? &*next : nullptr;
  const double slope = slopes_[stream];
  if (below) {
    const uint64_t k = uint64_t{below->block} + (place - below->place);
    const bool run =
        above ? above->block >= k && above->block - k == above->place - place : slope == 1.0;
    if (run && k < block_count_)
      return Confirm(stream, place, static_cast<uint32_t>(k), above, block);
  }
  if (above && (slope == 0 || slope == 1.0) && above->block >= above->place - place) {
    const uint32_t k = above->block - (above->place - place);
    if (!below || k > below->block) return Confirm(stream, place, k, above, block);
  }
  return false;
}

bool CLazyBlockMap::Confirm(uint32_t stream, uint32_t place, uint32_t k, const Anchor* above,
                            uint32_t* block) {
  uint32_t s, p;
  if (Loaded(k >> kLoadBits)) {
    Entry(k, &s, &p);
    if (s != stream || p != place) return false;
    Record(k, s, p);
    *block = k;
    return true;
  }
  // Only the entries of the run's next few blocks: a walk reads a page of
  // a few blocks here and there, and copying a whole unit for each costs
  // more than the system read. A pass along the stream (the places before
  // are known, more of them than a page of an array) takes a unit's worth
  // at a time.
  const bool passing = place >= kRunEntries && Known(stream, place - 1) != 0 &&
                       Known(stream, place - kRunEntries) != 0;
  uint64_t n = passing ? kLoadEntries : kRunEntries;
  n = std::min<uint64_t>({n, block_count_ - k, uint64_t{stream_blocks_[stream]} - place});
  if (above) n = std::min<uint64_t>(n, above->place - place + 1);
  run_scratch_.resize(static_cast<size_t>(n) * 8);
  read_(k, static_cast<uint32_t>(n), run_scratch_.data());
  entries_read_ += n;
  for (uint32_t i = 0; i < n; ++i) {
    s = LoadU32(&run_scratch_[size_t{i} * 8]);
    p = LoadU32(&run_scratch_[size_t{i} * 8 + 4]);
    if (s != stream || p != place + i) break;
    Record(k + i, s, p);
  }
  if (Known(stream, place) != k + 1) return false;
  *block = k;
  return true;
}

void CLazyBlockMap::FollowTailRuns() {
  // Arrays a session keeps in memory are written whole when it ends, one
  // run after another at the end of the file: the last entry names the last
  // place of the last run, and the block before that run the last place of
  // the run before (the run may start at its stream's place 0 or 1: place 0
  // was made with the array). Known, they let the first look into either
  // run find its block from the run's end.
  uint32_t k = block_count_ - 1;
  uint8_t entries[16];
  read_(k, 1, entries);
  entries_read_ += 1;
  uint32_t s = LoadU32(entries), p = LoadU32(entries + 4);
  for (int runs = 0;; ++runs) {
    if (s >= stream_blocks_.size() || stream_blocks_[s] == kNoStream ||
        p + 1 != stream_blocks_[s] || uint64_t{stream_blocks_[s]} * kSparse < block_count_ ||
        Known(s, p) != 0 || p > k)
      return;
    Record(k, s, p);
    AddAnchor(s, p, k);
    const uint32_t start = k - p;  // the run's first block if it holds place 0
    if (runs + 1 == kTailRuns || start <= cursor_) return;
    read_(start - 1, 2, entries);
    entries_read_ += 2;
    if (LoadU32(entries + 8) == s && LoadU32(entries + 12) == 0) {
      k = start - 1;
    } else {
      k = start;
      std::memcpy(entries, entries + 8, 8);
    }
    s = LoadU32(entries);
    p = LoadU32(entries + 4);
  }
}

uint32_t CLazyBlockMap::Find(uint32_t stream, uint32_t place) {
  const uint64_t blocks = stream_blocks_[stream];
  const bool dense = blocks * kSparse >= block_count_;
  uint32_t block;
  if (dense && Predict(stream, place, &block)) return block;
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
  // Bounds: block lo_k - 1 holds place lo_p (-1: none known, the cursor
  // bounds it), block hi_k holds place hi_p (the end of the table: none
  // known). They come from earlier searches and the cursor.
  const uint32_t total = stream_blocks_[stream];
  std::vector<Anchor>& anchors = anchors_[stream];
  const auto next = std::upper_bound(anchors.begin(), anchors.end(), place,
                                     [](uint32_t q, const Anchor& a) { return q < a.place; });
  if (next != anchors.begin() && std::prev(next)->place == place) {
    // Seen on a page read for another stream's search: confirmed now.
    const uint32_t k = std::prev(next)->block;
    uint32_t s, p;
    Entry(k, &s, &p);
    if (s == stream && p == place) {
      Record(k, s, p);
      *block = k;
      return true;
    }
  }
  int64_t lo_k = cursor_, lo_p = -1, hi_k = block_count_, hi_p = total;
  if (next != anchors.end()) {
    hi_k = next->block;
    hi_p = next->place;
  }
  if (next != anchors.begin() && int64_t{std::prev(next)->block} + 1 > lo_k) {
    lo_k = int64_t{std::prev(next)->block} + 1;
    lo_p = std::prev(next)->place;
  }
  for (uint32_t q = place; q > 0 && place - q < kNeighbours; --q) {
    if (!KnownPage(known_base_[stream] + ((q - 1) >> kKnownBits))) {
      // None of the places of q - 1's page is known: on below it.
      const uint32_t page_first = (q - 1) & ~(kKnownPage - 1);
      if (page_first == 0) break;
      q = page_first + 1;
      continue;
    }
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
  bool moved = false;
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
  // Writers add a stream's blocks as it grows, at a nearly even density
  // over long stretches (one block in a few while streams grow together,
  // every block in a run written at once). So the next page to read is, in
  // turn: near a known place, the target extrapolated from it at the
  // density the last page showed, far from both, interpolated between
  // them; then the other of the two, then interpolated between whatever
  // bounds there are; then, after pages that held no block of the stream,
  // the block just past another stream's run met on them, or points spread
  // over the range from the top down. A page that brings the target much
  // closer, or any page after a search at random, starts the turn again.
  // Places between the target and the nearer known bound.
  auto gap_of = [&](int64_t lo, int64_t hi) {
    return std::min(lo >= 0 ? place - lo : int64_t{total},
                    hi < total ? hi - place : int64_t{total});
  };
  double& slope = slopes_[stream];  // blocks per place where last seen
  uint32_t mode = 0;
  int64_t last_page = -1;
  int64_t jump = -1;  // a block to look at next, past another stream's run
  for (uint32_t pages = 0; pages < kSearchPages; ++pages) {
    if (lo_k >= hi_k || lo_p >= int64_t{place} || hi_p <= int64_t{place}) break;
    const int64_t range = hi_k - lo_k;
    const int64_t gap = gap_of(lo_p, hi_p);
    const bool has_lo = lo_p >= 0, has_hi = hi_p < total;
    const bool lo_nearer = has_lo && (!has_hi || place - lo_p <= hi_p - place);
    // Block offsets from lo_k: from the bound below, from the one above.
    // Far from the known places, the density over a longer stretch behind
    // the nearer one guesses better than the one a page showed, unless the
    // two disagree (the stretch holds a jump).
    double density = slope;
    if (gap > kLocalPlaces && slope > 0 && (lo_nearer || has_hi)) {
      const int64_t near_p = lo_nearer ? lo_p : hi_p;
      const int64_t near_k = lo_nearer ? lo_k - 1 : hi_k;
      const int64_t back_p = lo_nearer ? near_p - gap : near_p + gap;
      const auto it = std::lower_bound(anchors.begin(), anchors.end(), back_p,
                                       [](const Anchor& a, int64_t q) { return a.place < q; });
      const Anchor* back = nullptr;
      if (lo_nearer && it != anchors.begin()) back = &*std::prev(it);
      if (!lo_nearer && it != anchors.end()) back = &*it;
      if (back && back->place != near_p) {
        const double wide = double(near_k - int64_t{back->block}) / double(near_p - back->place);
        if (wide > slope / 1.5 && wide < slope * 1.5) density = wide;
      }
    }
    const double from_lo = double(place - lo_p) * density - 1;
    const double from_hi = double(range) - double(hi_p - place) * density;
    // The first way of the turn that applies and leads to another page
    // than the last one read.
    int64_t at = -1;
    for (; at < 0 && mode < kWays; ++mode) {
      double step;
      // Places lo_p .. hi_p over blocks lo_k - 1 .. hi_k.
      const double between = double(place - lo_p) * double(range + 1) / double(hi_p - lo_p) - 1;
      // Far from both known places, their mean density guesses better than
      // the one a page showed.
      const bool far = has_lo && has_hi && gap > kLocalPlaces;
      if (mode == 0) {
        if (far) {
          step = between;
        } else {
          if (slope <= 0 || !(lo_nearer || has_hi)) continue;
          step = lo_nearer ? from_lo : from_hi;
        }
      } else if (mode == 1) {
        if (slope <= 0 || !has_lo || !has_hi) continue;
        step = far ? (lo_nearer ? from_lo : from_hi) : (lo_nearer ? from_hi : from_lo);
      } else if (mode == 2) {
        step = between;
      } else if (jump >= lo_k && jump < hi_k) {
        step = double(jump - lo_k);
        jump = -1;
      } else {
        step = (1 - Spread(mode - 3)) * double(range);
      }
      const int64_t k = lo_k + std::clamp<int64_t>(static_cast<int64_t>(step), 0, range - 1);
      if ((k >> kPageBits) != last_page) at = k;
    }
    if (at < 0) break;  // every way leads back to the page just read
    last_page = at >> kPageBits;
    const int64_t first = std::max<int64_t>(lo_k, at & ~int64_t{kPageEntries - 1});
    const int64_t last = std::min<int64_t>(hi_k, (at | (kPageEntries - 1)) + 1);
    if (mode <= 2 && (slope > 0 || (has_lo && has_hi))) {
      // Extrapolated from a known place: the target lies close to `at` as
      // a rule, and a look at its neighbours costs less than the page.
      const auto reach = static_cast<int64_t>(kNear + 4 * slope);
      const int64_t near_first = std::max(first, at - reach);
      const int64_t near_last = std::min(last, at + reach);
      Load(static_cast<uint32_t>(near_first), static_cast<uint32_t>(near_last));
      const uint8_t* e = nullptr;
      for (int64_t k = near_first; k < near_last; ++k, e += 8) {
        if (!e || (k & (kLoadEntries - 1)) == 0) e = Entries(static_cast<uint32_t>(k));
        if (LoadU32(e) == stream && LoadU32(e + 4) == place) {
          Record(static_cast<uint32_t>(k), stream, place);
          AddAnchor(stream, place, static_cast<uint32_t>(k));
          *block = static_cast<uint32_t>(k);
          // The places that follow are read next as a rule.
          const int64_t ahead = std::min<int64_t>(
              {int64_t{block_count_}, k + kAhead, ((k >> kLoadBits) + 1) << kLoadBits});
          for (e += 8, ++k; k < ahead; ++k, e += 8) {
            if (LoadU32(e) == stream) Record(static_cast<uint32_t>(k), stream, LoadU32(e + 4));
          }
          return true;
        }
      }
    }
    searched_ += static_cast<uint64_t>(last - first);
    moved = false;
    // The whole page is taken in, so the places after the target (read
    // next, as a rule) are known without a search of their own. Other large
    // streams met on it: their first and last blocks there bound their own
    // searches later.
    int64_t first_k = -1, first_p = 0, last_k = -1, last_p = 0, found = -1;
    ++stamp_;
    met_.clear();
    Load(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    const uint8_t* e = nullptr;
    for (int64_t k = first; k < last; ++k, e += 8) {
      if (!e || (k & (kLoadEntries - 1)) == 0) e = Entries(static_cast<uint32_t>(k));
      const uint32_t s = LoadU32(e), p = LoadU32(e + 4);
      if (s == stream) {
        if (first_k < 0) {
          first_k = k;
          first_p = p;
        }
        last_k = k;
        last_p = p;
        if (take(k, s, p)) found = k;
      } else if (s < stream_blocks_.size() && stream_blocks_[s] != kNoStream &&
                 p < stream_blocks_[s]) {
        Met& m = met_by_stream_[s];
        if (m.stamp != stamp_) {
          m = {stamp_, static_cast<uint32_t>(k), p, static_cast<uint32_t>(k), p};
          met_.push_back(s);
        } else {
          m.last_k = static_cast<uint32_t>(k);
          m.last_p = p;
        }
      }
    }
    for (const uint32_t s : met_) {
      if (uint64_t{stream_blocks_[s]} * kSparse < block_count_) continue;
      const Met& m = met_by_stream_[s];
      AddAnchor(s, m.first_p, m.first_k);
      AddAnchor(s, m.last_p, m.last_k);
      // A page given over to a run of one stream (written whole, as arrays
      // kept in memory are when a session ends): the run likely spans the
      // whole stream, so the next look goes just past it.
      if (first_k < 0 && m.last_k - m.first_k == m.last_p - m.first_p &&
          (m.last_k - m.first_k + 1) * 2 > last - first) {
        const int64_t below = int64_t{m.first_k} - m.first_p - 1;
        const int64_t above = int64_t{m.last_k} + (stream_blocks_[s] - m.last_p);
        jump = below >= lo_k ? below : above;
      }
    }
    if (last_p > first_p) slope = double(last_k - first_k) / double(last_p - first_p);
    if (first_k >= 0) {
      AddAnchor(stream, static_cast<uint32_t>(first_p), static_cast<uint32_t>(first_k));
      AddAnchor(stream, static_cast<uint32_t>(last_p), static_cast<uint32_t>(last_k));
    }
    if (found >= 0) {
      AddAnchor(stream, place, static_cast<uint32_t>(found));
      *block = static_cast<uint32_t>(found);
      return true;
    }
    // The way just used is `mode` - 1. After a page that halved the range
    // (or one after a search at random) the turn starts again; otherwise
    // the next way is taken.
    if (moved && (mode > 3 || (hi_k - lo_k) * 2 <= range || gap_of(lo_p, hi_p) * 2 <= gap))
      mode = 0;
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
    if (chunk_size_ < n) {
      chunk_ = std::make_unique_for_overwrite<uint8_t[]>(size_t{n} * 8);
      chunk_size_ = n;
    }
    read_(cursor_, n, chunk_.get());
    const uint8_t* chunk = chunk_.get();
    entries_read_ += n;
    // The last place of each stream the chunk holds bounds later searches.
    std::vector<uint32_t> last(stream_blocks_.size(), kNoStream);
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t s = LoadU32(&chunk[size_t{j} * 8]);
      const uint32_t p = LoadU32(&chunk[size_t{j} * 8 + 4]);
      if (s == kNoStream && p == kNoStream) continue;  // a free block
      Record(cursor_ + j, s, p);
      last[s] = j;
    }
    for (uint32_t s = 0; s < last.size(); ++s) {
      if (last[s] == kNoStream || uint64_t{stream_blocks_[s]} * kSparse < block_count_) continue;
      AddAnchor(s, LoadU32(&chunk[size_t{last[s]} * 8 + 4]), cursor_ + last[s]);
    }
    cursor_ += n;
    // Searches never look below the cursor again.
    for (; dropped_loads_ < (cursor_ >> kLoadBits); ++dropped_loads_) {
      if (const auto* load = loads_.Find(dropped_loads_); load && *load) {
        free_units_.push_back(*load);
        loads_[dropped_loads_] = nullptr;
        if (const auto it = std::find(kept_.begin(), kept_.end(), dropped_loads_);
            it != kept_.end())
          kept_.erase(it);
        next_kept_ = 0;
      }
    }
  }
  if (cursor_ < block_count_ || whole_) return;
  // Every entry is read: each stream must have found all its blocks.
  whole_ = true;
  chunk_.reset();
  chunk_size_ = 0;
  for (uint32_t s = 0; s < stream_blocks_.size(); ++s) {
    if (stream_blocks_[s] != kNoStream && found_[s] != stream_blocks_[s]) {
      damaged_("stream " + std::to_string(s) + " is missing a block", -1 - int64_t{s});
      std::abort();
    }
  }
}

}  // namespace poi
