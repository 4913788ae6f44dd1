// Package extraction against the zlib limit and gzip, on the same data.
//
//   archive_extract_bench prepare DIR MB   data (MB of mixed text and noise in
//                                          one entry, plus small files), the
//                                          archive, a small archive, and a .gz
//   archive_extract_bench ours DIR [ARCHIVE]  CPackageArchive extraction
//   archive_extract_bench zlib DIR          read + uncompress + write loop over
//                                          the same chunks: the zlib limit
//   archive_extract_bench libdeflate DIR    the same loop with libdeflate
//
// Each timed mode prints "wall_seconds cpu_seconds peak_rss_kib", timing the
// extraction alone (clearing the output folder of an earlier run is not
// counted). bench/run-all and run.sh run them side by side.
#include <libdeflate.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "formats/package_archive_writer.h"
#include "formats/tool_support.h"
#include "storage/package_archive.h"
#include "storage/package_archive_format.h"

namespace {

namespace fs = std::filesystem;

// Text-like stretches (compress about 4:1) alternating with noise.
void WriteMixed(const fs::path& path, uint64_t bytes, uint32_t seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::mt19937 rng(seed);
  const char* words[] = {"road ",    "junction ",  "Strasse ", "avenue ",
                         "exit 12 ", "turn left ", "\n",       "POI "};
  std::vector<uint8_t> block(1 << 20);
  for (uint64_t done = 0; done < bytes; done += block.size()) {
    bool noise = (done >> 20) % 3 == 2;
    for (size_t i = 0; i < block.size();) {
      if (noise) {
        block[i++] = static_cast<uint8_t>(rng());
      } else {
        const char* w = words[rng() % 8];
        for (; *w && i < block.size(); ++w) block[i++] = static_cast<uint8_t>(*w);
        if (rng() % 4 == 0 && i < block.size()) block[i++] = static_cast<uint8_t>('0' + rng() % 10);
      }
    }
    std::fwrite(block.data(), 1, std::min<uint64_t>(block.size(), bytes - done), f);
  }
  std::fclose(f);
}

bool Pack(const fs::path& archive, const std::vector<fs::path>& files, const fs::path& root) {
  std::FILE* out = std::fopen(archive.c_str(), "wb");
  formats::PackageArchiveWriter writer(out, {32768, false, 6});
  for (const fs::path& p : files) {
    std::FILE* in = std::fopen(p.c_str(), "rb");
    std::string name = p.lexically_relative(root).generic_string();
    for (char& c : name) c = c == '/' ? '\\' : c;
    std::string why;
    if (!writer.AddEntry(name, in, fs::file_size(p), &why)) return false;
    std::fclose(in);
  }
  return std::fclose(out) == 0;
}

int Prepare(const fs::path& dir, uint64_t megabytes) {
  fs::remove_all(dir);
  fs::create_directories(dir / "src" / "voices");
  fs::create_directories(dir / "small" / "voices");
  WriteMixed(dir / "src" / "map.bin", megabytes << 20, 1);
  WriteMixed(dir / "small" / "map.bin", 8 << 20, 1);
  std::vector<fs::path> files{dir / "src" / "map.bin"}, small{dir / "small" / "map.bin"};
  for (int i = 0; i < 50; ++i) {
    std::string name = "voice" + std::to_string(i) + ".wav";
    WriteMixed(dir / "src" / "voices" / name, 20000 + i * 997, 2 + i);
    WriteMixed(dir / "small" / "voices" / name, 20000 + i * 997, 2 + i);
    files.push_back(dir / "src" / "voices" / name);
    small.push_back(dir / "small" / "voices" / name);
  }
  if (!Pack(dir / "data.zdb", files, dir / "src") || !Pack(dir / "small.zdb", small, dir / "small"))
    return 1;

  // The same big file for gzip -dc, at the same level.
  gzFile gz = gzopen((dir / "map.bin.gz").c_str(), "wb6");
  std::FILE* in = std::fopen((dir / "src" / "map.bin").c_str(), "rb");
  std::vector<char> buffer(1 << 20);
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
    gzwrite(gz, buffer.data(), static_cast<unsigned>(n));
  std::fclose(in);
  gzclose(gz);
  std::printf("archive %llu bytes for %llu MiB of data\n",
              static_cast<unsigned long long>(fs::file_size(dir / "data.zdb")),
              static_cast<unsigned long long>(megabytes));
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The kernel's high-water mark of this process's memory; unlike ru_maxrss it
// starts afresh at exec, so a large parent does not show up in it.
long PeakRssKib() { return bench::PeakMemoryKib(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU time since construction, and the process's peak memory.
struct Timing {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  void Print() const {
    std::printf("%.3f %.3f %ld\n", Seconds(start), CpuSeconds() - cpu, PeakRssKib());
  }
};

int Ours(const fs::path& dir, const std::string& archive_name) {
  formats::StartTool("archive_extract_bench");
  fs::remove_all(dir / "out");
  fs::create_directories(dir / "out");
  const Timing timing;
  fw::CRef<fw::CPackageArchive> archive(new fw::CPackageArchive);
  if (!archive->Open(fw::CNarrowString((dir / archive_name).c_str())).ok()) return 1;
  fw::CNarrowString folder = fw::CNarrowString((dir / "out").c_str()) + "\\";
  for (int i = 0; i < archive->EntryCount(); ++i) {
    if (!archive->ExtractByIndexKeepingSubfolders(i, folder).ok()) return 1;
  }
  archive->Close();
  timing.Print();
  return 0;
}

// The least any extractor must do: read the archive, inflate or copy each
// chunk with `inflate` (true when the chunk gave exactly `expected` bytes),
// write it out. Its folders are made before the clock starts.
template <typename Inflate>
int BareLoop(const fs::path& dir, const char* out_name, Inflate inflate) {
  fs::remove_all(dir / out_name);
  fs::create_directories(dir / out_name / "voices");
  const Timing timing;
  std::FILE* in = std::fopen((dir / "data.zdb").c_str(), "rb");
  std::vector<uint8_t> stored(32768), inflated(32768);
  uint8_t head[2];
  while (std::fread(head, 1, 2, in) == 2) {
    uint32_t n = head[0] | head[1] << 8;
    std::string name(n, '\0');
    uint8_t fields[20];
    if (std::fread(name.data(), 1, n, in) != n || std::fread(fields, 1, 20, in) != 20) return 1;
    uint64_t entry_length, data_size;
    uint32_t chunk;
    std::memcpy(&entry_length, fields, 8);
    std::memcpy(&data_size, fields + 8, 8);
    std::memcpy(&chunk, fields + 16, 4);
    for (char& c : name) c = c == '\\' ? '/' : c;
    std::FILE* out = std::fopen((dir / out_name / name).c_str(), "wb");
    for (uint64_t consumed = 22 + n, written = 0; consumed < entry_length;) {
      uint32_t length;
      if (std::fread(&length, 1, 4, in) != 4 || std::fread(stored.data(), 1, length, in) != length)
        return 1;
      uint32_t expected = static_cast<uint32_t>(std::min<uint64_t>(chunk, data_size - written));
      const uint8_t* data = stored.data();
      if (length != expected) {
        if (!inflate(stored.data(), length, inflated.data(), inflated.size(), expected)) return 1;
        data = inflated.data();
      }
      std::fwrite(data, 1, expected, out);
      written += expected;
      consumed += 4 + length;
    }
    std::fclose(out);
  }
  std::fclose(in);
  timing.Print();
  return 0;
}

int ZlibLimit(const fs::path& dir) {
  return BareLoop(dir, "out-zlib",
                  [](const uint8_t* in, size_t n, uint8_t* out, size_t room, size_t expected) {
                    uLongf produced = room;
                    return uncompress(out, &produced, in, n) == Z_OK && produced == expected;
                  });
}

int LibdeflateLimit(const fs::path& dir) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  const int result = BareLoop(
      dir, "out-libdeflate",
      [d](const uint8_t* in, size_t n, uint8_t* out, size_t room, size_t expected) {
        size_t produced = 0;
        return libdeflate_zlib_decompress(d, in, n, out, room, &produced) == LIBDEFLATE_SUCCESS &&
               produced == expected;
      });
  libdeflate_free_decompressor(d);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "prepare") == 0)
    return Prepare(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (argc >= 3 && std::strcmp(argv[1], "ours") == 0)
    return Ours(argv[2], argc >= 4 ? argv[3] : "data.zdb");
  if (argc == 3 && std::strcmp(argv[1], "zlib") == 0) return ZlibLimit(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "libdeflate") == 0) return LibdeflateLimit(argv[2]);
  std::fprintf(stderr,
               "usage: archive_extract_bench prepare DIR MB | ours DIR [ARCHIVE] | zlib DIR | "
               "libdeflate DIR\n");
  return 2;
}
