// Resource-database lookups against tinycdb on the same key/text pairs, and
// block decoding against zlib and libdeflate on the same blocks.
//
// Our databases: zlib, bit LZ and mixed blocks of 4 KiB (codec 0, 1, 2) and
// mixed blocks of 1 KiB (codec 3). Each comparison puts both sides in the
// same state:
//   ColdOpenLookup   the file opened afresh, one table found, one key looked
//                    up, the file closed, every iteration (the system's file
//                    cache is warm for both).
//   UncachedLookup   the lookup itself on an open file whose pages are in
//                    memory: our index search and record read past the
//                    result cache, against cdb_find on its mapped file.
//   CachedLookup     the same keys again, ours through its result cache and
//                    tinycdb behind a cache of the same kind (CLookupCache).
// Both sides copy the text into a CNarrowString, as a caller gets it, and
// both go once over every key before the timed loop (the warm-up).
#include <benchmark/benchmark.h>
#include <cdb.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "formats/bit_lz_encoder.h"
#include "formats/resource_db_writer.h"
#include "formats/tool_support.h"
#include "storage/bit_lz.h"
#include "storage/lookup_cache.h"
#include "storage/resource_database.h"

namespace {

namespace fs = std::filesystem;

struct Data {
  std::vector<std::string> tables;
  std::vector<formats::KeyValues> pairs;
  std::vector<fw::CNarrowString> keys;  // of tables[0], shuffled
  std::vector<std::string> cdb_keys;    // the same keys in the cdb
  fs::path dir;
  std::string rdb_path[4];  // zlib, bit LZ, mixed blocks of 4 KiB; mixed blocks of 1 KiB
  std::string cdb_path;
};

std::string Text(std::mt19937& rng) {
  static const char* words[] = {"Suivant", "Précédent", "Installer", "carte",
                                "mémoire", "voix",      "langue",    "Valider"};
  std::string t;
  for (int n = 3 + rng() % 8; n > 0; --n) t += std::string(words[rng() % 8]) + " ";
  return t;
}

const Data& Setup() {
  static Data* data = [] {
    auto* d = new Data;
    formats::StartTool("resource_db_bench");
    std::mt19937 rng(5);
    const char* languages[] = {"english", "french", "german", "italian",  "spanish",
                               "dutch",   "czech",  "polish", "portugues"};
    for (const char* l : languages) {
      formats::KeyValues pairs{{"encoding", "UTF-8"}};
      for (int i = 0; i < 600; ++i) pairs.emplace_back("KLB_TEXT_" + std::to_string(i), Text(rng));
      d->tables.push_back(std::string("klb_") + l + ".xml");
      d->pairs.push_back(pairs);
    }
    formats::KeyValues skin;
    for (int i = 0; i < 1500; ++i)
      skin.emplace_back("KLB_ELEMENT_" + std::to_string(i) + "_POS_X", std::to_string(rng() % 480));
    d->tables.push_back("klb_PND.skn");
    d->pairs.push_back(skin);

    d->dir = fs::temp_directory_path() / ("rdb_bench_" + std::to_string(getpid()));
    fs::create_directories(d->dir);
    formats::ResourceDbWriter writer;
    for (size_t t = 0; t < d->tables.size(); ++t)
      writer.AddStringTable(d->tables[t], d->pairs[t], nullptr);
    const formats::BlockCodec codecs[] = {formats::BlockCodec::kZlib, formats::BlockCodec::kBitLz,
                                          formats::BlockCodec::kMixed, formats::BlockCodec::kMixed};
    for (int c = 0; c < 4; ++c) {
      d->rdb_path[c] = (d->dir / ("k" + std::to_string(c) + ".rdb")).string();
      std::vector<uint8_t> bytes = writer.Write({c == 3 ? 1024u : 4096u, codecs[c], 0});
      std::FILE* f = std::fopen(d->rdb_path[c].c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }

    // The same pairs in one cdb, keyed by table name, tab, key.
    d->cdb_path = (d->dir / "k.cdb").string();
    int fd = open(d->cdb_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    cdb_make cdbm;
    cdb_make_start(&cdbm, fd);
    for (size_t t = 0; t < d->tables.size(); ++t) {
      for (const auto& [key, text] : d->pairs[t]) {
        std::string k = d->tables[t] + "\t" + key;
        cdb_make_add(&cdbm, k.data(), static_cast<unsigned>(k.size()), text.data(),
                     static_cast<unsigned>(text.size()));
      }
    }
    cdb_make_finish(&cdbm);
    close(fd);

    std::vector<size_t> order(d->pairs[0].size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i : order) {
      d->keys.emplace_back(d->pairs[0][i].first.c_str());
      d->cdb_keys.push_back(d->tables[0] + "\t" + d->pairs[0][i].first);
    }
    return d;
  }();
  return *data;
}

// One pass over every key (the warm-up), then the timed lookups of key after
// key; `lookup(k, &found)` answers key k.
template <typename Lookup>
void TimeLookups(benchmark::State& state, size_t keys, Lookup lookup) {
  bool found = false;
  for (size_t k = 0; k < keys; ++k) benchmark::DoNotOptimize(lookup(k, &found));
  size_t i = 0;
  for (auto _ : state) {
    fw::CNarrowString text = lookup(i++ % keys, &found);
    if (!found) state.SkipWithError("missing key");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}

// --- ours --------------------------------------------------------------------

struct OpenRdb {
  fw::CRef<fw::CResourceDatabase> db{new fw::CResourceDatabase};
  fw::CRef<fw::CStringTable> table;
  OpenRdb(const Data& d, int codec) {
    if (db->Open(fw::Utf8ToWide(d.rdb_path[codec]), fw::CResourceDatabase::kDefaultCacheBudget)
            .ok()) {
      platform::Result<fw::CRef<fw::CStringTable>> opened =
          db->OpenStringTable(d.tables[0].c_str());
      if (opened.ok()) table = std::move(*opened);
    }
  }
};

void BM_ColdOpenLookup_Rdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  const fw::CWideString path = fw::Utf8ToWide(d.rdb_path[state.range(0)]);
  const fw::CNarrowString table_name(d.tables[0].c_str());
  size_t i = 0;
  uint64_t blocks = 0;
  for (auto _ : state) {
    fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
    if (!db->Open(path, fw::CResourceDatabase::kDefaultCacheBudget).ok())
      state.SkipWithError("open");
    platform::Result<fw::CRef<fw::CStringTable>> table = db->OpenStringTable(table_name);
    if (!table.ok()) {
      state.SkipWithError("table");
      break;
    }
    bool found = false;
    fw::CNarrowString text = (*table)->Lookup(d.keys[i++ % d.keys.size()], &found);
    if (!found) state.SkipWithError("missing key");
    benchmark::DoNotOptimize(text);
    blocks += db->Cache()->Loads();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["blocks"] =
      benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
}

void BM_UncachedLookup_Rdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  OpenRdb rdb(d, static_cast<int>(state.range(0)));
  if (!rdb.table) state.SkipWithError("open");
  TimeLookups(state, d.keys.size(),
              [&](size_t k, bool* found) { return rdb.table->Find(d.keys[k], found); });
}

void BM_CachedLookup_Rdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  OpenRdb rdb(d, 2);
  if (!rdb.table) state.SkipWithError("open");
  TimeLookups(state, d.keys.size(),
              [&](size_t k, bool* found) { return rdb.table->Lookup(d.keys[k], found); });
}

// --- tinycdb -----------------------------------------------------------------

struct OpenCdb {
  int fd;
  cdb db;
  explicit OpenCdb(const Data& d) : fd(open(d.cdb_path.c_str(), O_RDONLY)) { cdb_init(&db, fd); }
  ~OpenCdb() {
    cdb_free(&db);
    close(fd);
  }
  // The text under `key`, as a caller of ours gets it.
  fw::CNarrowString Find(const std::string& key, bool* found) {
    *found = cdb_find(&db, key.data(), static_cast<unsigned>(key.size())) > 0;
    if (!*found) return {};
    return fw::CNarrowString(static_cast<const char*>(cdb_getdata(&db)),
                             static_cast<int>(cdb_datalen(&db)));
  }
};

void BM_ColdOpenLookup_Cdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  size_t i = 0;
  for (auto _ : state) {
    OpenCdb cdb(d);
    bool found = false;
    fw::CNarrowString text = cdb.Find(d.cdb_keys[i++ % d.cdb_keys.size()], &found);
    if (!found) state.SkipWithError("missing key");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_UncachedLookup_Cdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  OpenCdb cdb(d);
  TimeLookups(state, d.keys.size(),
              [&](size_t k, bool* found) { return cdb.Find(d.cdb_keys[k], found); });
}

// tinycdb behind the cache our string tables use, keyed by the same keys.
void BM_CachedLookup_Cdb(benchmark::State& state) {
  bench::PeakMemoryScope peak(state, __func__);
  const Data& d = Setup();
  OpenCdb cdb(d);
  fw::CLookupCache cache;
  TimeLookups(state, d.keys.size(), [&](size_t k, bool* found) {
    if (const fw::CLookupCache::Result* kept = cache.Find(d.keys[k])) {
      *found = kept->found;
      return kept->text;
    }
    fw::CNarrowString text = cdb.Find(d.cdb_keys[k], found);
    cache.Store(d.keys[k], text, *found);
    return text;
  });
}

BENCHMARK(BM_ColdOpenLookup_Rdb)->ArgName("codec")->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_ColdOpenLookup_Cdb);
BENCHMARK(BM_UncachedLookup_Rdb)->ArgName("codec")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_UncachedLookup_Cdb);
BENCHMARK(BM_CachedLookup_Rdb);
BENCHMARK(BM_CachedLookup_Cdb);

// --- block decoding ----------------------------------------------------------

// Blocks of the database content, each encoded both ways.
struct Blocks {
  std::vector<std::vector<uint8_t>> bit_lz, zlib;
  std::vector<uint32_t> lengths;
  uint64_t bytes = 0;
};

const Blocks& MakeBlocks(uint32_t block_size) {
  static std::map<uint32_t, Blocks> cache;
  Blocks& b = cache[block_size];
  if (!b.lengths.empty()) return b;
  const Data& d = Setup();
  formats::ResourceDbWriter writer;
  for (size_t t = 0; t < d.tables.size(); ++t)
    writer.AddStringTable(d.tables[t], d.pairs[t], nullptr);
  std::vector<uint8_t> content = writer.Content();
  for (size_t at = 0; at + block_size <= content.size(); at += block_size) {
    b.bit_lz.push_back(formats::BitLzEncode(content.data() + at, block_size));
    uLongf bound = compressBound(block_size);
    std::vector<uint8_t> z(bound);
    compress2(z.data(), &bound, content.data() + at, block_size, Z_BEST_COMPRESSION);
    z.resize(bound);
    b.zlib.push_back(z);
    b.lengths.push_back(block_size);
    b.bytes += block_size;
  }
  return b;
}

template <typename Decode>
void DecodeAll(benchmark::State& state, const char* name, bool bit_lz, Decode decode) {
  bench::PeakMemoryScope peak(state, name);
  const Blocks& b = MakeBlocks(static_cast<uint32_t>(state.range(0)));
  const auto& encoded = bit_lz ? b.bit_lz : b.zlib;
  std::vector<uint8_t> out(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < encoded.size(); ++i) {
      if (!decode(encoded[i], out.data(), b.lengths[i])) state.SkipWithError("decode");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}

void BM_Decode_BitLz(benchmark::State& state) {
  DecodeAll(state, __func__, true, [](const std::vector<uint8_t>& in, uint8_t* out, uint32_t n) {
    return fw::BitLzDecode(in.data(), in.size(), out, n);
  });
}

void BM_Decode_Zlib(benchmark::State& state) {
  DecodeAll(state, __func__, false, [](const std::vector<uint8_t>& in, uint8_t* out, uint32_t n) {
    uLongf produced = n;
    return uncompress(out, &produced, in.data(), in.size()) == Z_OK && produced == n;
  });
}

void BM_Decode_Libdeflate(benchmark::State& state) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  DecodeAll(state, __func__, false, [d](const std::vector<uint8_t>& in, uint8_t* out, uint32_t n) {
    return libdeflate_zlib_decompress(d, in.data(), in.size(), out, n, nullptr) ==
           LIBDEFLATE_SUCCESS;
  });
  libdeflate_free_decompressor(d);
}

BENCHMARK(BM_Decode_BitLz)->ArgName("block")->Arg(4096)->Arg(65536);
BENCHMARK(BM_Decode_Zlib)->ArgName("block")->Arg(4096)->Arg(65536);
BENCHMARK(BM_Decode_Libdeflate)->ArgName("block")->Arg(4096)->Arg(65536);

}  // namespace

int main(int argc, char** argv) {
  Setup();
  bench::Initialize(&argc, argv, 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Setup().dir);
  return 0;
}
