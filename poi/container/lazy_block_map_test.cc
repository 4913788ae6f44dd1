#include "poi/container/lazy_block_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

#include "poi/container/bytes.h"

namespace poi {
namespace {

constexpr uint32_t kFree = CLazyBlockMap::kNoStream;

struct Owner {
  uint32_t stream, place;
};

// An owner table in memory and the map over it; damage throws.
struct Table {
  std::vector<Owner> owners;
  std::vector<uint32_t> stream_blocks;
  // Reads the maps made so far asked for.
  std::shared_ptr<uint64_t> reads = std::make_shared<uint64_t>(0);

  std::unique_ptr<CLazyBlockMap> Map() const {
    return std::make_unique<CLazyBlockMap>(
        static_cast<uint32_t>(owners.size()), stream_blocks,
        [this](uint32_t first, uint32_t count, uint8_t* out) {
          ++*reads;
          for (uint32_t j = 0; j < count; ++j) {
            StoreU32(out + j * 8, owners[first + j].stream);
            StoreU32(out + j * 8 + 4, owners[first + j].place);
          }
        },
        [](const std::string& what, int64_t entry) {
          throw std::runtime_error(what + " at " + std::to_string(entry));
        });
  }
  // Blocks handed out as streams grow, the way a writer appends them: small
  // streams first, then large ones growing together at their own rates.
  static Table Grown(uint32_t small_streams, const std::vector<uint32_t>& rates, uint32_t rounds) {
    Table t;
    auto add = [&](uint32_t s) { t.owners.push_back({s, t.stream_blocks[s]++}); };
    t.stream_blocks.assign(small_streams + rates.size(), 0);
    for (uint32_t s = 0; s < small_streams; ++s) add(s);
    for (uint32_t r = 0; r < rounds; ++r) {
      for (uint32_t i = 0; i < rates.size(); ++i) {
        for (uint32_t n = 0; n < rates[i]; ++n) add(small_streams + i);
      }
    }
    return t;
  }
  std::vector<uint32_t> Expected(uint32_t stream) const {
    std::vector<uint32_t> blocks(stream_blocks[stream]);
    for (uint32_t k = 0; k < owners.size(); ++k) {
      if (owners[k].stream == stream) blocks[owners[k].place] = k;
    }
    return blocks;
  }
};

void ExpectEveryBlock(const Table& t, CLazyBlockMap& map, std::mt19937& rng) {
  for (uint32_t s = 0; s < t.stream_blocks.size(); ++s) {
    if (t.stream_blocks[s] == kFree) continue;
    const std::vector<uint32_t> expected = t.Expected(s);
    std::vector<uint32_t> order(expected.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (uint32_t place : order)
      ASSERT_EQ(map.Block(s, place), expected[place]) << "stream " << s << " place " << place;
  }
}

TEST(LazyBlockMap, FindsEveryBlockOfGrownShuffledAndFreedTables) {
  std::mt19937 rng(5);
  Table grown = Table::Grown(40, {3, 1, 7, 2}, 20000);
  Table shuffled = grown;
  std::shuffle(shuffled.owners.begin(), shuffled.owners.end(), rng);
  // Freed blocks among the others, and a block reused out of order.
  Table freed = Table::Grown(3, {2, 5}, 3000);
  freed.stream_blocks[3] = kFree;
  for (Owner& o : freed.owners) {
    if (o.stream == 3) o.stream = o.place = kFree;
  }
  // A place freed and taken again later: the stream's last block moves to the front.
  for (Owner& o : freed.owners) {
    if (o.stream == 4 && o.place == freed.stream_blocks[4] - 1)
      o = {4, 0};
    else if (o.stream == 4 && o.place == 0)
      o = {4, freed.stream_blocks[4] - 1};
  }
  for (const Table* t : {&grown, &shuffled, &freed}) {
    auto map = t->Map();
    ExpectEveryBlock(*t, *map, rng);
  }
}

// Streams that grew together, and streams whose first block came early and
// the rest in one run each at the end (as a session that writes a large
// array when it closes leaves them).
Table InRuns(uint32_t small_streams, const std::vector<uint32_t>& lengths) {
  Table t = Table::Grown(small_streams, {}, 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    t.stream_blocks.push_back(1);
    t.owners.push_back({static_cast<uint32_t>(t.stream_blocks.size() - 1), 0});
  }
  for (uint32_t i = 0; i < lengths.size(); ++i) {
    const uint32_t s = small_streams + i;
    for (uint32_t place = 1; place < lengths[i]; ++place) t.owners.push_back({s, place});
    t.stream_blocks[s] = lengths[i];
  }
  return t;
}

TEST(LazyBlockMap, AFewLookupsInALargeFileReadLittleOfTheTable) {
  const Table layouts[] = {Table::Grown(60, {4, 1, 9, 3, 2}, 50000),
                           InRuns(60, {400000, 150000, 300000})};
  for (const Table& t : layouts) {
    auto map = t.Map();
    std::mt19937 rng(9);
    for (uint32_t s : {0u, 1u, 59u}) EXPECT_EQ(map->Block(s, 0), t.Expected(s)[0]);
    for (uint32_t s = 60; s < t.stream_blocks.size(); ++s) {
      const std::vector<uint32_t> expected = t.Expected(s);
      for (int n = 0; n < 5; ++n) {
        const uint32_t place =
            std::uniform_int_distribution<uint32_t>(0, t.stream_blocks[s] - 1)(rng);
        ASSERT_EQ(map->Block(s, place), expected[place]);
      }
    }
    EXPECT_FALSE(map->fully_scanned());
    EXPECT_LT(map->entries_read(), t.owners.size() / 10) << "of " << t.owners.size();
  }
}

// What one session that adds many POIs leaves: small streams first, the
// value columns growing together at their own rates, and the arrays the
// session kept in memory (tree nodes, coordinates) with their first block
// early and the rest in one run each at the end. Lookups there, cold, read
// about a page of entries each rather than chunks of the table.
TEST(LazyBlockMap, LookupsInAFileOneSessionWroteReadAFewPagesEach) {
  Table t = Table::Grown(60, {}, 0);
  const uint32_t kept[2] = {60, 61};
  for (uint32_t s : kept) {
    t.stream_blocks.push_back(1);
    t.owners.push_back({s, 0});
  }
  const std::vector<uint32_t> rates = {1, 5, 3, 1, 2};
  const uint32_t first_column = static_cast<uint32_t>(t.stream_blocks.size());
  t.stream_blocks.resize(first_column + rates.size(), 0);
  for (uint32_t round = 0; round < 30000; ++round) {
    for (uint32_t i = 0; i < rates.size(); ++i) {
      for (uint32_t n = 0; n < rates[i]; ++n) {
        t.owners.push_back({first_column + i, t.stream_blocks[first_column + i]++});
      }
    }
  }
  for (uint32_t s : kept) {
    for (uint32_t place = 1; place < 40000; ++place) t.owners.push_back({s, place});
    t.stream_blocks[s] = 40000;
  }
  auto map = t.Map();
  std::mt19937 rng(3);
  const uint64_t at_open = map->entries_read();
  const uint64_t reads_at_open = *t.reads;
  uint32_t lookups = 0;
  for (int round = 0; round < 10; ++round) {
    for (uint32_t s = 60; s < t.stream_blocks.size(); ++s) {
      const std::vector<uint32_t> expected = t.Expected(s);
      const uint32_t place =
          std::uniform_int_distribution<uint32_t>(0, t.stream_blocks[s] - 1)(rng);
      ASSERT_EQ(map->Block(s, place), expected[place]) << "stream " << s << " place " << place;
      // The block after it comes with it, as a rule.
      if (place + 1 < expected.size()) {
        ASSERT_EQ(map->Block(s, place + 1), expected[place + 1]);
      }
      ++lookups;
    }
  }
  EXPECT_FALSE(map->fully_scanned());
  EXPECT_LE(map->entries_read() - at_open, uint64_t{lookups} * 512)
      << lookups << " lookups in " << t.owners.size() << " entries";
  // A page of entries looked at comes in one read, not a read per unit.
  EXPECT_LE(*t.reads - reads_at_open, uint64_t{lookups} * 5 / 4) << lookups << " lookups";
}

// The runs that end a file (arrays written whole when a session ended)
// are known from their ends at open, with or without their stream's first
// block: a block inside one costs the read of a few entries from the first
// look on, however far from the run's ends it lies.
TEST(LazyBlockMap, ABlockInsideARunThatEndsTheFileCostsOneSmallRead) {
  Table whole = InRuns(60, {400000});
  for (uint32_t place = 0; place < 150000; ++place) whole.owners.push_back({61, place});
  whole.stream_blocks.push_back(150000);
  const Table layouts[] = {InRuns(60, {400000, 150000}), whole};
  for (const Table& t : layouts) {
    auto map = t.Map();
    std::mt19937 rng(4);
    for (uint32_t s : {60u, 61u}) {
      const std::vector<uint32_t> expected = t.Expected(s);
      for (int n = 0; n < 30; ++n) {
        const uint32_t place =
            std::uniform_int_distribution<uint32_t>(1, t.stream_blocks[s] - 1)(rng);
        const uint64_t reads = *t.reads, entries = map->entries_read();
        ASSERT_EQ(map->Block(s, place), expected[place]) << "stream " << s << " place " << place;
        EXPECT_LE(*t.reads - reads, 1u) << "stream " << s << " place " << place;
        EXPECT_LE(map->entries_read() - entries, 16u) << "stream " << s << " place " << place;
      }
    }
  }
}

// A walk over every block (a list of a whole file) reads the whole table in
// time, but holds only the latest part of it.
TEST(LazyBlockMap, AWalkOverEveryBlockHoldsABoundedPartOfTheTable) {
  const Table t = Table::Grown(2, {1, 5, 2}, 80000);
  auto map = t.Map();
  for (uint32_t s = 2; s < t.stream_blocks.size(); ++s) {
    const std::vector<uint32_t> expected = t.Expected(s);
    for (uint32_t place = 0; place < expected.size(); ++place)
      ASSERT_EQ(map->Block(s, place), expected[place]) << "stream " << s << " place " << place;
  }
  EXPECT_LE(map->loads_held(), 256u);
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

// A small map is checked whole when the map is made, as an open that loads
// it all would; damage further into a large one when a lookup reaches it.
TEST(LazyBlockMap, DamageIsReportedAtOnceInSmallMapsAndWhenReachedInLarge) {
  struct Case {
    const char* name;
    std::vector<Owner> owners;
    std::vector<uint32_t> stream_blocks;
    const char* error;
  } cases[] = {
      {"entry names no stream", {{0, 0}, {5, 0}}, {1}, "block owned by no stream at 1"},
      {"entry names a free slot", {{0, 0}, {1, 0}}, {1, kFree}, "block owned by no stream at 1"},
      {"place beyond the stream",
       {{0, 0}, {0, 3}},
       {2},
       "block index does not fit its stream at 1"},
      {"two blocks for one place",
       {{0, 1}, {0, 0}, {0, 0}},
       {2},
       "block index does not fit its stream at 2"},
      {"a stream short of blocks",
       {{0, 0}, {kFree, kFree}, {1, 0}},
       {1, 2},
       "stream 1 is missing a block at -2"},
  };
  for (const Case& c : cases) {
    const Table t{c.owners, c.stream_blocks};
    EXPECT_EQ(ErrorOf([&] { t.Map(); }), c.error) << c.name;
  }

  Table large = Table::Grown(2, {3, 1}, 20000);
  const uint32_t last = static_cast<uint32_t>(large.owners.size()) - 1;
  Table damaged = large;
  damaged.owners[last] = {7, 0};
  auto map = damaged.Map();
  EXPECT_EQ(map->Block(2, 100), large.Expected(2)[100]);
  EXPECT_EQ(ErrorOf([&] { map->Block(3, large.owners[last].place); }),
            "block owned by no stream at " + std::to_string(last));
  Table short_of_one = large;
  short_of_one.owners[last] = {kFree, kFree};
  map = short_of_one.Map();
  EXPECT_EQ(ErrorOf([&] { map->Block(3, large.owners[last].place); }),
            "stream 3 is missing a block at -4");
}

}  // namespace
}  // namespace poi
