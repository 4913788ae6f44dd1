// The library's batch import and its list of names and comments against
// SQLite with an R*Tree index, on the same points, each side in a process of
// its own:
//
//   tarsel_bench prepare DIR [COUNT]       DIR/tarsel.ppi and DIR/tarsel.sqlite
//                                          with COUNT named POIs (default
//                                          1000000)
//   tarsel_bench import ours|sqlite DIR    CPOIFile_AddPOIsFromASC adding the
//                                          POIs in one call (written when it
//                                          returns) into DIR/import.*, against
//                                          inserts in one transaction
//   tarsel_bench names cold|warm ours|sqlite DIR
//                                          CPOIFile_GetPOINamesAndComments over
//                                          the prepared file against a walk of
//                                          the whole world that makes the same
//                                          list (UTF-16 texts in memory of
//                                          their own); cold: open and list in
//                                          this fresh process; warm: a second
//                                          list after an untimed one
//
// Each mode prints "wall_seconds cpu_seconds peak_kib": the times of the
// measured call, and the memory it brought in at its peak above what was
// resident before it (the inputs of an import are built before).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/host_file.h"
#include "sqlite_peer.h"
#include "tarsel.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times one measured call; the memory figure counts from construction.
struct Timing {
  Timing() : resident(bench::ResetPeakMemory() ? bench::ResidentMemoryKib() : 0) {}
  long resident;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  void Print() const {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %.6f %ld\n", wall, CpuSeconds() - cpu, bench::PeakMemoryKib() - resident);
  }
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The POIs both sides import: points over a region the size of Europe.
struct Input {
  explicit Input(size_t count)
      : latitudes(count), longitudes(count), names(count), pointers(count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lons(-10.0, 30.0), lats(35.0, 60.0);
    for (size_t i = 0; i < count; ++i) {
      latitudes[i] = lats(rng);
      longitudes[i] = lons(rng);
      names[i] = Wide("POI number " + std::to_string(i));
      pointers[i] = names[i].c_str();
    }
  }
  std::vector<double> latitudes, longitudes;
  std::vector<std::u16string> names;
  std::vector<const char16_t*> pointers;
};

bool ImportOurs(const std::string& path, const Input& in, Timing* timing) {
  const std::u16string wide = Wide(path);
  CPOIFile* file = CPOIFile_Create(wide.c_str());
  if (!file || CPOIFile_CreateUserType(file, u"Bench", u"Points", u"Points", nullptr, nullptr,
                                       nullptr) != 0) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    return false;
  }
  if (timing) *timing = Timing();
  const bool ok =
      CPOIFile_AddPOIsFromASC(file, 0, static_cast<int>(in.names.size()), in.pointers.data(),
                              in.latitudes.data(), in.longitudes.data(), nullptr) != 0;
  CPOIFile_Close(file);
  if (!ok) std::fprintf(stderr, "the import failed\n");
  return ok;
}

void ImportPeer(const std::string& path, const Input& in, Timing* timing) {
  (void)platform::RemoveFile(path);
  poi_bench::SqlitePeer lite(path);
  if (timing) *timing = Timing();
  lite.Begin();
  for (size_t i = 0; i < in.names.size(); ++i) {
    const std::string name(in.names[i].begin(), in.names[i].end());
    lite.Insert(static_cast<int64_t>(i), name, nullptr,
                static_cast<int32_t>(in.longitudes[i] * 1e7),
                static_cast<int32_t>(in.latitudes[i] * 1e7));
  }
  lite.Commit();
}

// A UTF-16 copy of `text` in memory of its own, as the list hands out.
char16_t* Copy(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  auto* out = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[n] = 0;
  return out;
}

// The names-and-comments list: the entries and the bytes of their names.
uint64_t ListOurs(CPOIFile* file, uint64_t* name_units) {
  TarselNameAndComment* list = nullptr;
  const int listed = CPOIFile_GetPOINamesAndComments(file, 0, &list);
  for (int i = 0; i < listed; ++i) {
    for (const char16_t* c = list[i].name; *c; ++c) ++*name_units;
    CoTaskMemFree(list[i].name);
    CoTaskMemFree(list[i].comment);
  }
  CoTaskMemFree(list);
  return static_cast<uint64_t>(listed < 0 ? 0 : listed);
}

uint64_t ListPeer(poi_bench::SqlitePeer& lite, uint64_t* name_units) {
  std::vector<TarselNameAndComment> list;
  lite.WalkRows(-1800000000, -900000000, 1800000000, 900000000,
                [&](int32_t, int32_t, const char* const* texts) {
                  list.push_back({Copy(texts[0]), Copy(texts[1])});
                });
  for (TarselNameAndComment& e : list) {
    for (const char16_t* c = e.name; *c; ++c) ++*name_units;
    std::free(e.name);
    std::free(e.comment);
  }
  return list.size();
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarsel_bench prepare DIR [COUNT]\n"
               "       tarsel_bench import ours|sqlite DIR [COUNT]\n"
               "       tarsel_bench names cold|warm ours|sqlite DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto count = [&](int at) -> size_t {
    return argc > at ? std::strtoul(argv[at], nullptr, 10) : 1000000;
  };
  if (mode == "prepare" && argc >= 3) {
    const Input in(count(3));
    const std::string dir = argv[2];
    (void)platform::MakeDirectories(dir);
    if (!ImportOurs(dir + "/tarsel.ppi", in, nullptr)) return 1;
    ImportPeer(dir + "/tarsel.sqlite", in, nullptr);
    return 0;
  }
  if (mode == "import" && argc >= 4) {
    const std::string side = argv[2], dir = argv[3];
    const Input in(count(4));
    Timing timing;
    if (side == "ours") {
      if (!ImportOurs(dir + "/import.ppi", in, &timing)) return 1;
    } else if (side == "sqlite") {
      ImportPeer(dir + "/import.sqlite", in, &timing);
    } else {
      return Usage();
    }
    timing.Print();
    return 0;
  }
  if (mode != "names" || argc < 5) return Usage();
  const std::string when = argv[2], side = argv[3], dir = argv[4];
  if ((when != "cold" && when != "warm") || (side != "ours" && side != "sqlite")) return Usage();
  uint64_t listed = 0, units = 0, ignored = 0;
  if (side == "ours") {
    const std::u16string path = Wide(dir + "/tarsel.ppi");
    Timing timing;
    CPOIFile* file = CPOIFile_Open(path.c_str());
    if (!file) return std::fprintf(stderr, "cannot open the prepared file\n"), 1;
    if (when == "warm") {
      ListOurs(file, &ignored);
      timing = Timing();
    }
    listed = ListOurs(file, &units);
    timing.Print();
    CPOIFile_Close(file);
  } else {
    Timing timing;
    poi_bench::SqlitePeer lite(dir + "/tarsel.sqlite", true);
    if (when == "warm") {
      ListPeer(lite, &ignored);
      timing = Timing();
    }
    listed = ListPeer(lite, &units);
    timing.Print();
  }
  std::fprintf(stderr, "%llu POIs, %llu name units\n", (unsigned long long)listed,
               (unsigned long long)units);
  return listed ? 0 : 1;
}
