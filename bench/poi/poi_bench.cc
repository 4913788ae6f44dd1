// POI files against SQLite with an R*Tree index, on the same points, each
// side in a process of its own so that both start in the same state:
//
//   poi_bench prepare DIR [COUNT]          DIR/pois.ppi and DIR/pois.sqlite
//                                          with COUNT POIs (default 1000000),
//                                          five texts each, the same points
//   poi_bench first ours|sqlite DIR        open the file and walk one 0.01
//                                          degree box: the first touch
//   poi_bench cold ours|sqlite DIR DEG     boxes of DEG degrees, the file
//                                          opened afresh for each
//   poi_bench warm ours|sqlite DIR DEG     the same boxes on a file kept
//                                          open, after one untimed pass
//
// A walk reads the name of every POI in the box. Each timed mode prints
// "# N POIs, B name bytes" and then "wall_seconds cpu_seconds peak_rss_kib",
// the times per query; bench/run-all runs the two sides in turn. Counting
// is left out on purpose: a POI table answers a count from the counts its
// tree nodes keep, which is no comparison with counting rows.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/host_file.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"
#include "sqlite_peer.h"

namespace {

struct Point {
  int32_t x, y;
};

// A region the size of Europe, in units of 1e-7 degree.
constexpr int32_t kWest = -100000000, kEast = 300000000, kSouth = 350000000, kNorth = 600000000;

std::string Name(size_t i) { return "POI number " + std::to_string(i); }

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Timing {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  void Print(int queries, uint64_t found, uint64_t bytes) const {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("# %llu POIs, %llu name bytes\n%.9f %.9f %ld\n", (unsigned long long)found,
                (unsigned long long)bytes, wall / queries, (CpuSeconds() - cpu) / queries,
                bench::PeakMemoryKib());
  }
};

// The boxes of a run: always the same for the same size.
std::vector<poi::Box> Boxes(double degrees, int count) {
  const auto size = static_cast<int32_t>(degrees * 1e7);
  std::mt19937 rng(static_cast<uint32_t>(size) ^ 0x5eed);
  std::uniform_int_distribution<int32_t> xs(kWest, kEast - size), ys(kSouth, kNorth - size);
  std::vector<poi::Box> boxes;
  for (int i = 0; i < count; ++i) {
    const int32_t x = xs(rng), y = ys(rng);
    boxes.push_back({x, y, x + size, y + size});
  }
  return boxes;
}

int Prepare(const std::string& dir, size_t count) {
  const std::string ppi = dir + "/pois.ppi", sql = dir + "/pois.sqlite";
  (void)platform::MakeDirectories(dir);
  (void)platform::RemoveFile(sql);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> xs(kWest, kEast), ys(kSouth, kNorth);
  std::vector<Point> points(count);
  for (Point& p : points) p = {xs(rng), ys(rng)};
  const platform::Status created = poi::CreatePoiFile(ppi);
  if (!created.ok()) return std::fprintf(stderr, "%s\n", created.ToString().c_str()), 1;
  auto opened = poi::OpenPoiDatabase(ppi, false);
  if (!opened.ok()) return std::fprintf(stderr, "%s\n", opened.status().ToString().c_str()), 1;
  std::unique_ptr<poi::CPoiDatabase> db = std::move(opened).value();
  const uint32_t type = poi::AddSampleType(*db, "Bench");
  for (size_t i = 0; i < count; ++i) {
    db->AddPoi(type, points[i].x, points[i].y, poi::SampleValues(Name(i), "comment"));
  }
  db->Close();
  poi_bench::SqlitePeer lite(sql);
  lite.Begin();
  for (size_t i = 0; i < count; ++i)
    lite.Insert(static_cast<int64_t>(i), Name(i), "comment", points[i].x, points[i].y);
  lite.Commit();
  return 0;
}

// One side: opens its file, walks boxes reading names, closes.
class Side {
 public:
  virtual ~Side() = default;
  virtual bool Open() = 0;
  virtual void Walk(const poi::Box& b, uint64_t* found, uint64_t* bytes) = 0;
  virtual void Close() = 0;
};

class Ours : public Side {
 public:
  explicit Ours(std::string path) : path_(std::move(path)) {}
  bool Open() override {
    auto opened = poi::OpenPoiDatabase(path_, true);
    if (!opened.ok()) {
      std::fprintf(stderr, "%s\n", opened.status().ToString().c_str());
      return false;
    }
    db_ = std::move(opened).value();
    return true;
  }
  void Walk(const poi::Box& b, uint64_t* found, uint64_t* bytes) override {
    db_->EnumeratePois(0, b, {"POI_NAME"}, [&](const poi::PoiVisit& v) {
      ++*found;
      *bytes += v.values[0]->RawText().size();
      return true;
    });
  }
  void Close() override {
    db_->Close();
    db_.reset();
  }

 private:
  std::string path_;
  std::unique_ptr<poi::CPoiDatabase> db_;
};

class Lite : public Side {
 public:
  explicit Lite(std::string path) : path_(std::move(path)) {}
  bool Open() override {
    db_ = std::make_unique<poi_bench::SqlitePeer>(path_, true);
    return true;
  }
  void Walk(const poi::Box& b, uint64_t* found, uint64_t* bytes) override {
    *found += db_->Walk(b.x0, b.y0, b.x1, b.y1, bytes);
  }
  void Close() override { db_.reset(); }

 private:
  std::string path_;
  std::unique_ptr<poi_bench::SqlitePeer> db_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: poi_bench prepare DIR [COUNT]\n"
               "       poi_bench first ours|sqlite DIR\n"
               "       poi_bench cold|warm ours|sqlite DIR DEGREES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (mode == "prepare")
    return Prepare(argv[2], argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000);
  if (argc < 4 || (std::strcmp(argv[2], "ours") != 0 && std::strcmp(argv[2], "sqlite") != 0))
    return Usage();
  const std::string dir = argv[3];
  std::unique_ptr<Side> side;
  if (std::strcmp(argv[2], "ours") == 0) {
    side = std::make_unique<Ours>(dir + "/pois.ppi");
  } else {
    side = std::make_unique<Lite>(dir + "/pois.sqlite");
  }
  uint64_t found = 0, bytes = 0;
  if (mode == "first") {
    const poi::Box box = Boxes(0.01, 1)[0];
    Timing timing;
    if (!side->Open()) return 1;
    side->Walk(box, &found, &bytes);
    side->Close();
    timing.Print(1, found, bytes);
    return 0;
  }
  if ((mode != "cold" && mode != "warm") || argc < 5) return Usage();
  const double degrees = std::strtod(argv[4], nullptr);
  const int count = degrees >= 1 ? 20 : 100;
  const std::vector<poi::Box> boxes = Boxes(degrees, count);
  if (mode == "cold") {
    Timing timing;
    for (const poi::Box& b : boxes) {
      if (!side->Open()) return 1;
      side->Walk(b, &found, &bytes);
      side->Close();
    }
    timing.Print(count, found, bytes);
    return 0;
  }
  if (!side->Open()) return 1;
  uint64_t ignored = 0;
  for (const poi::Box& b : boxes) side->Walk(b, &ignored, &ignored);
  Timing timing;
  for (const poi::Box& b : boxes) side->Walk(b, &found, &bytes);
  timing.Print(count, found, bytes);
  side->Close();
  return 0;
}
