// Where the blocks of each stream lie in a block-layout file opened
// read-only, found when first asked for rather than at open.
//
// The owner entries of the block map name, for block k, its stream and its
// place in that stream; a reader wants the reverse, and reading all N
// entries costs more than the first query of a large file. So this map reads
// them on demand, in units of 1 KiB, the units a look needs that are missing
// in one read. Three ways find a block:
//
//  - Inside a run of a stream's blocks whose ends are known (an array
//    written whole at once), the block is where the run puts it, and only
//    its own entry (with the next few) is read to confirm it. The runs that
//    end the file (the arrays a session wrote when it ended) are followed
//    back from the last entry at open, a few entries each.
//  - A scan cursor reads the entries in block order, a chunk at a time, and
//    records every one it passes. Whatever lies below the cursor is known.
//    Small streams (the tables of a file, written before its POIs) lie near
//    the start, so the cursor finds them after a chunk or two.
//  - For a large stream, a search between the places already known: writers
//    add blocks as a stream grows, so its blocks follow the order of their
//    places at a nearly even density over long stretches (a few blocks
//    apart while streams grow together, one after another in a run written
//    at once). The search guesses where the place lies from the known places
//    near it and the density seen there, and looks at the entries around the
//    guess; a guess that misses narrows the range, and guesses that find
//    nothing of the stream give way to pages read across the range. Known
//    places (anchors) of every large stream met on the way are kept for
//    later searches, and the places that follow a target are taken in with
//    it, as they are read next as a rule. A block is taken only when its
//    entry names exactly (stream, place), so a file whose blocks are not in
//    that order only makes the search give up.
//
// When a search gives up, or searches have looked at more entries than a
// share of the table, the cursor runs on instead; at the end it has read
// every entry once, which is what an open that loads the whole map costs.
//
// Damage (an entry naming no stream, a place beyond its stream's length, two
// blocks for one place, a stream short of blocks) is reported through the
// `damaged` callback when the entry is read or the place is asked for; the
// first 256 entries are read at once (the tables of a file lie there), so
// the map of a small file (32 KiB of blocks) is checked whole at open, as is
// any map the cursor reaches the end of. The callback must not return.
// Single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "poi/container/sparse_table.h"

namespace poi {

class CLazyBlockMap {
 public:
  // Copies `count` owner entries (8 bytes each: u32 stream, u32 place,
  // little-endian) starting at entry `first` into `out`.
  using ReadEntries = std::function<void(uint32_t first, uint32_t count, uint8_t* out)>;
  // Reports damage at owner entry `entry` >= 0, or for stream s short of
  // blocks at entry -1 - s, and does not return.
  using Damaged = std::function<void(const std::string& what, int64_t entry)>;

  static constexpr uint32_t kNoStream = 0xFFFFFFFF;
  // The cursor reads this many entries at a time (64 KiB).
  static constexpr uint32_t kChunkEntries = 8192;
  // Entries read when the map is made (or a chunk, when smaller): recording
  // each costs, and every open pays for them.
  static constexpr uint32_t kOpenEntries = 256;

  // `stream_blocks[s]` is the number of blocks stream s owns, kNoStream for
  // a free slot; `block_count` the number of owner entries. Reads the first
  // entries.
  // Tests make the cursor's chunk small, so that searches run on small maps.
  CLazyBlockMap(uint32_t block_count, std::vector<uint32_t> stream_blocks, ReadEntries read,
                Damaged damaged, uint32_t chunk_entries = kChunkEntries);
  ~CLazyBlockMap();
  CLazyBlockMap(const CLazyBlockMap&) = delete;
  CLazyBlockMap& operator=(const CLazyBlockMap&) = delete;

  // The block at `place` of `stream`; both must be in range.
  uint32_t Block(uint32_t stream, uint32_t place) {
    const uint32_t known = Known(stream, place);
    return known != 0 ? known - 1 : Find(stream, place);
  }

  // How many owner entries have been read so far (for tests and benchmarks).
  uint64_t entries_read() const { return entries_read_; }
  bool fully_scanned() const { return whole_; }
  // Units of entries held in memory now.
  size_t loads_held() const { return kept_.size(); }

 private:
  // The places of a stream are known in pages of this many, made on first use.
  static constexpr uint32_t kKnownBits = 5;
  static constexpr uint32_t kKnownPage = 1u << kKnownBits;
  // Searches look at owner entries a page of this many at a time.
  static constexpr uint32_t kPageBits = 9;
  static constexpr uint32_t kPageEntries = 1u << kPageBits;
  // They are read in units of this many (1 KiB) when first looked at: a
  // guess close to its target needs no more.
  static constexpr uint32_t kLoadBits = 7;
  static constexpr uint32_t kLoadEntries = 1u << kLoadBits;

  uint32_t Find(uint32_t stream, uint32_t place);
  // True, with *block, when the search between known places finds it.
  bool Search(uint32_t stream, uint32_t place, uint32_t* block);
  // Moves the cursor on until `place` of `stream` is known, or to the end.
  void Advance(uint32_t stream, uint32_t place);
  // Reads up to `most` entries at the cursor.
  void ReadChunk(uint32_t most);
  // Checks the entry of block k and records it; returns its stream.
  void Record(uint32_t k, uint32_t stream, uint32_t place);
  // Stream and place of block k, from its page.
  void Entry(uint32_t k, uint32_t* stream, uint32_t* place);
  // The entry of block k, followed by the rest of its load unit.
  const uint8_t* Entries(uint32_t k);
  // Loads the units holding entries first .. last - 1 that are not held.
  void Load(uint32_t first, uint32_t last);
  bool Loaded(uint32_t unit) const {
    uint8_t* const* load = loads_.Find(unit);
    return load && *load;
  }
  // Room for a unit's entries: a unit no longer held, the oldest held one
  // when all the kept ones are in use, or new.
  uint8_t* SpareUnit();
  // Lets the unit in kept_ slot `slot` go, its room back to the spares.
  void DropKept(size_t slot);
  // Holds `bytes` (from SpareUnit) as unit `unit`'s entries, letting the
  // oldest one go when all are in use.
  void Keep(uint32_t unit, uint8_t* bytes);
  // True, with *block, when `place` continues a run of the stream's blocks
  // that the known places around it bound.
  bool Predict(uint32_t stream, uint32_t place, uint32_t* block);
  struct Anchor;
  // True, with *block = k, when block k holds `place` of `stream`; reads
  // the entries of the places up to `above` (the next known one, if any)
  // that follow when k's entries are not held.
  bool Confirm(uint32_t stream, uint32_t place, uint32_t k, const Anchor* above, uint32_t* block);
  // Finds the last places of the runs that end the file.
  void FollowTailRuns();
  void AddAnchor(uint32_t stream, uint32_t place, uint32_t block);
  // Block + 1 at `place` of `stream`, 0 while not known.
  uint32_t Known(uint32_t stream, uint32_t place) const {
    const uint32_t* page = KnownPage(known_base_[stream] + (place >> kKnownBits));
    return page ? page[place & (kKnownPage - 1)] : 0;
  }
  // Page `index` of known places, or null while not made.
  const uint32_t* KnownPage(uint32_t index) const {
    uint32_t* const* group = known_groups_[index >> kKnownGroupBits];
    return group ? group[index & (kKnownGroup - 1)] : nullptr;
  }
  uint32_t& KnownSlot(uint32_t stream, uint32_t place);
  // `bytes` of zeros from the arena, which is released as a whole.
  void* Zeroed(size_t bytes);

  uint32_t block_count_;
  std::vector<uint32_t> stream_blocks_;
  ReadEntries read_;
  Damaged damaged_;
  // By page of places, the pages of each stream one after another from
  // known_base_[stream], in groups made on first use: block + 1 at each
  // place, 0 where not known yet. The groups and pages come from an arena,
  // made and released a few chunks at a time rather than one by one: a first
  // query makes a page for every stream it meets.
  static constexpr uint32_t kKnownGroupBits = 6;
  static constexpr uint32_t kKnownGroup = 1u << kKnownGroupBits;
  std::vector<uint32_t**> known_groups_;
  std::vector<uint32_t> known_base_;
  uint32_t last_known_index_ = 0xFFFFFFFF;  // the page KnownSlot met last
  uint32_t* last_known_page_ = nullptr;
  static constexpr size_t kArenaWords = 2048;
  std::vector<std::unique_ptr<uint64_t[]>> arena_;
  size_t arena_used_ = kArenaWords;
  std::vector<uint32_t> found_;  // per stream: places known
  // Per stream: the places found by searches, the bounds of later ones.
  struct Anchor {
    uint32_t place, block;
  };
  std::vector<std::vector<Anchor>> anchors_;  // sorted by place
  // Per stream: blocks per place where a search last met it.
  std::vector<double> slopes_;
  // Entries read so far, in units of kLoadEntries.
  CSparseTable<uint8_t*> loads_;
  std::vector<std::unique_ptr<uint8_t[]>> unit_chunks_;  // the rooms of units
  std::vector<uint8_t*> free_units_;
  // The units held, at most kKeptLoads, the oldest replaced first.
  static constexpr size_t kKeptLoads = 256;
  std::vector<uint32_t> kept_;
  size_t next_kept_ = 0;
  // Scratch of a search: the other streams met on a page.
  struct Met {
    uint64_t stamp;
    uint32_t first_k, first_p, last_k, last_p;
  };
  std::vector<Met> met_by_stream_;
  std::vector<uint32_t> met_;
  uint64_t stamp_ = 0;
  std::unique_ptr<uint8_t[]> chunk_;  // room for chunk_size_ entries
  uint32_t chunk_size_ = 0;
  std::vector<uint8_t> load_scratch_;
  std::vector<uint8_t> run_scratch_;
  uint32_t chunk_entries_;
  uint32_t cursor_ = 0;
  uint32_t dropped_loads_ = 0;  // loads below the cursor, released
  bool whole_ = false;          // every entry read and the streams found whole
  uint64_t entries_read_ = 0;
  uint64_t searched_ = 0;  // entries looked at by searches
};

}  // namespace poi
