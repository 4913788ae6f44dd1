// Resource-database lookups (cold open, then warm) against tinycdb on the
// same key/text pairs, and bit LZ block decoding against zlib inflate on the
// same blocks.
#include <benchmark/benchmark.h>
#include <cdb.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/bit_lz_encoder.h"
#include "formats/resource_db_writer.h"
#include "formats/tool_support.h"
#include "storage/bit_lz.h"
#include "storage/resource_database.h"

namespace {

namespace fs = std::filesystem;

struct Data {
  std::vector<std::string> tables;
  std::vector<formats::KeyValues> pairs;
  std::vector<fw::CNarrowString> keys;  // of tables[0]
  std::vector<std::string> cdb_keys;    // the same keys in the cdb
  fs::path dir;
  std::string rdb_path[3];
  std::string cdb_path;
};

std::string Text(std::mt19937& rng) {
  static const char* words[] = {"Suivant", "Précédent", "Installer", "carte", "mémoire", "voix", "langue", "Valider"};
  std::string t;
  for (int n = 3 + rng() % 8; n > 0; --n) t += std::string(words[rng() % 8]) + " ";
  return t;
}

const Data& Setup() {
  static Data* data = [] {
    auto* d = new Data;
    formats::StartTool("resource_db_bench");
    std::mt19937 rng(5);
    const char* languages[] = {"english", "french", "german", "italian", "spanish", "dutch", "czech", "polish", "portugues"};
    for (const char* l : languages) {
      formats::KeyValues pairs{{"encoding", "UTF-8"}};
      for (int i = 0; i < 600; ++i) pairs.emplace_back("KLB_TEXT_" + std::to_string(i), Text(rng));
      d->tables.push_back(std::string("klb_") + l + ".xml");
      d->pairs.push_back(pairs);
    }
    formats::KeyValues skin;
    for (int i = 0; i < 1500; ++i) skin.emplace_back("KLB_ELEMENT_" + std::to_string(i) + "_POS_X", std::to_string(rng() % 480));
    d->tables.push_back("klb_PND.skn");
    d->pairs.push_back(skin);

    d->dir = fs::temp_directory_path() / ("rdb_bench_" + std::to_string(getpid()));
    fs::create_directories(d->dir);
    formats::ResourceDbWriter writer;
    for (size_t t = 0; t < d->tables.size(); ++t) writer.AddStringTable(d->tables[t], d->pairs[t], nullptr);
    const formats::BlockCodec codecs[] = {formats::BlockCodec::kZlib, formats::BlockCodec::kBitLz, formats::BlockCodec::kMixed};
    for (int c = 0; c < 3; ++c) {
      d->rdb_path[c] = (d->dir / ("k" + std::to_string(c) + ".rdb")).string();
      std::vector<uint8_t> bytes = writer.Write({4096, codecs[c], 0});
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
        cdb_make_add(&cdbm, k.data(), static_cast<unsigned>(k.size()), text.data(), static_cast<unsigned>(text.size()));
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

void BM_RdbWarmLookup(benchmark::State& state) {
  const Data& d = Setup();
  fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
  if (!db->Open(fw::CWideString(fw::Utf8ToWide(d.rdb_path[state.range(0)])), 0x100000)) state.SkipWithError("open");
  fw::CRef<fw::CStringTable> table = db->OpenStringTable(d.tables[0].c_str());
  size_t i = 0;
  for (auto _ : state) {
    bool found = false;
    fw::CNarrowString text = table->Lookup(d.keys[i++ % d.keys.size()], &found);
    benchmark::DoNotOptimize(text);
    if (!found) state.SkipWithError("missing key");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RdbWarmLookup)->ArgName("codec")->Arg(0)->Arg(1)->Arg(2);

// The index search alone, as every first lookup of a key does it.
void BM_RdbIndexSearch(benchmark::State& state) {
  const Data& d = Setup();
  fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
  if (!db->Open(fw::CWideString(fw::Utf8ToWide(d.rdb_path[2])), 0x100000)) state.SkipWithError("open");
  fw::CRef<fw::CStringTable> table = db->OpenStringTable(d.tables[0].c_str());
  size_t i = 0;
  for (auto _ : state) {
    int64_t record = table->Index()->Find(d.keys[i++ % d.keys.size()]);
    if (record < 0) state.SkipWithError("missing key");
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RdbIndexSearch);

void BM_CdbWarmLookup(benchmark::State& state) {
  const Data& d = Setup();
  int fd = open(d.cdb_path.c_str(), O_RDONLY);
  cdb db;
  cdb_init(&db, fd);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = d.cdb_keys[i++ % d.cdb_keys.size()];
    if (cdb_find(&db, key.data(), static_cast<unsigned>(key.size())) <= 0) state.SkipWithError("missing key");
    fw::CNarrowString text(static_cast<const char*>(cdb_getdata(&db)), static_cast<int>(cdb_datalen(&db)));
    benchmark::DoNotOptimize(text);
  }
  cdb_free(&db);
  close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdbWarmLookup);

void BM_RdbColdOpenAndLookup(benchmark::State& state) {
  const Data& d = Setup();
  fw::CWideString path = fw::Utf8ToWide(d.rdb_path[state.range(0)]);
  size_t i = 0;
  for (auto _ : state) {
    fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
    if (!db->Open(path, 0x100000)) state.SkipWithError("open");
    fw::CRef<fw::CStringTable> table = db->OpenStringTable(d.tables[0].c_str());
    bool found = false;
    fw::CNarrowString text = table->Lookup(d.keys[i++ % d.keys.size()], &found);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RdbColdOpenAndLookup)->ArgName("codec")->Arg(0)->Arg(1)->Arg(2);

void BM_CdbColdOpenAndLookup(benchmark::State& state) {
  const Data& d = Setup();
  size_t i = 0;
  for (auto _ : state) {
    int fd = open(d.cdb_path.c_str(), O_RDONLY);
    cdb db;
    cdb_init(&db, fd);
    const std::string& key = d.cdb_keys[i++ % d.cdb_keys.size()];
    if (cdb_find(&db, key.data(), static_cast<unsigned>(key.size())) <= 0) state.SkipWithError("missing key");
    fw::CNarrowString text(static_cast<const char*>(cdb_getdata(&db)), static_cast<int>(cdb_datalen(&db)));
    benchmark::DoNotOptimize(text);
    cdb_free(&db);
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdbColdOpenAndLookup);

// Blocks of the database content and of mixed archive-like data, each
// encoded both ways.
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
  for (size_t t = 0; t < d.tables.size(); ++t) writer.AddStringTable(d.tables[t], d.pairs[t], nullptr);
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

void BM_DecodeBitLz(benchmark::State& state) {
  const Blocks& b = MakeBlocks(static_cast<uint32_t>(state.range(0)));
  std::vector<uint8_t> out(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < b.bit_lz.size(); ++i) {
      if (!fw::BitLzDecode(b.bit_lz[i].data(), b.bit_lz[i].size(), out.data(), b.lengths[i])) state.SkipWithError("decode");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}
BENCHMARK(BM_DecodeBitLz)->ArgName("block")->Arg(4096)->Arg(65536);

void BM_DecodeZlib(benchmark::State& state) {
  const Blocks& b = MakeBlocks(static_cast<uint32_t>(state.range(0)));
  std::vector<uint8_t> out(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < b.zlib.size(); ++i) {
      uLongf produced = b.lengths[i];
      if (uncompress(out.data(), &produced, b.zlib[i].data(), b.zlib[i].size()) != Z_OK) state.SkipWithError("decode");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.bytes));
}
BENCHMARK(BM_DecodeZlib)->ArgName("block")->Arg(4096)->Arg(65536);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Setup().dir);
  return 0;
}
