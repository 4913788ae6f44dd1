// POI files against SQLite with an R*Tree index, side by side on the same
// points: one writing session adding N POIs (five texts each), then counts
// and walks (reading each name) over boxes of several sizes.
//
//   poi_bench [POI count, default 1000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host_file.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"
#include "sqlite_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Point {
  int32_t x, y;
};

std::string Name(size_t i) { return "POI number " + std::to_string(i); }

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::string dir;
  if (!platform::MakeUniqueTempDirectory("poi-bench-", &dir)) return 1;
  const std::string ppi = dir + "/bench.ppi", sql = dir + "/bench.sqlite";

  // Points spread over a region the size of Europe, in 1e-7 degrees.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> xs(-100000000, 300000000), ys(350000000, 600000000);
  std::vector<Point> points(count);
  for (Point& p : points) p = {xs(rng), ys(rng)};

  // Import.
  auto t0 = Clock::now();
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
  const double poi_import = Seconds(t0);

  t0 = Clock::now();
  auto lite = std::make_unique<poi_bench::SqlitePeer>(sql);
  lite->Begin();
  for (size_t i = 0; i < count; ++i) lite->Insert(static_cast<int64_t>(i), Name(i), "comment", points[i].x, points[i].y);
  lite->Commit();
  const double lite_import = Seconds(t0);

  platform::HostEntry ppi_entry, sql_entry;
  platform::StatPath(ppi, &ppi_entry);
  platform::StatPath(sql, &sql_entry);
  std::printf("%zu POIs\n", count);
  std::printf("%-28s %12s %12s %8s\n", "", "POI file", "SQLite", "ratio");
  std::printf("%-28s %11.3fs %11.3fs %7.2fx\n", "import (one session)", poi_import, lite_import,
              lite_import / poi_import);
  std::printf("%-28s %12.1f %12.1f\n", "file bytes per POI", double(ppi_entry.size) / count,
              double(sql_entry.size) / count);

  // Queries, on the files as written, both opened afresh: the first query
  // includes the open and what it reads.
  const poi::Box first{0, 400000000, 1000, 400001000};
  t0 = Clock::now();
  opened = poi::OpenPoiDatabase(ppi, true);
  if (!opened.ok()) return std::fprintf(stderr, "%s\n", opened.status().ToString().c_str()), 1;
  db = std::move(opened).value();
  const uint64_t first_found = db->CountPois(type, first);
  const double poi_first = Seconds(t0);
  lite.reset();
  t0 = Clock::now();
  lite = std::make_unique<poi_bench::SqlitePeer>(sql, true);
  {
    const uint64_t b = lite->Count(first.x0, first.y0, first.x1, first.y1);
    const double lite_first = Seconds(t0);
    if (first_found != b) return std::fprintf(stderr, "first counts differ\n"), 1;
    std::printf("%-28s %11.4fs %11.4fs %7.2fx\n", "open and first query", poi_first, lite_first,
                lite_first / poi_first);
  }
  for (const int32_t size : {100000, 1000000, 10000000, 100000000}) {
    std::vector<poi::Box> boxes;
    const int box_count = size >= 100000000 ? 20 : 200;
    for (int i = 0; i < box_count; ++i) {
      const int32_t x = xs(rng), y = ys(rng);
      boxes.push_back({x, y, x + size, y + size});
    }
    uint64_t poi_found = 0, lite_found = 0, poi_bytes = 0, lite_bytes = 0;
    t0 = Clock::now();
    for (const poi::Box& b : boxes) poi_found += db->CountPois(type, b);
    const double poi_count = Seconds(t0);
    t0 = Clock::now();
    for (const poi::Box& b : boxes) lite_found += lite->Count(b.x0, b.y0, b.x1, b.y1);
    const double lite_count = Seconds(t0);
    t0 = Clock::now();
    for (const poi::Box& b : boxes) {
      db->EnumeratePois(type, b, {"POI_NAME"}, [&](const poi::PoiVisit& v) {
        poi_bytes += v.values[0]->RawText().size();
        return true;
      });
    }
    const double poi_walk = Seconds(t0);
    t0 = Clock::now();
    for (const poi::Box& b : boxes) lite->Walk(b.x0, b.y0, b.x1, b.y1, &lite_bytes);
    const double lite_walk = Seconds(t0);
    if (poi_found != lite_found || poi_bytes != lite_bytes) {
      std::fprintf(stderr, "results differ: %llu/%llu POIs, %llu/%llu name bytes\n",
                   (unsigned long long)poi_found, (unsigned long long)lite_found,
                   (unsigned long long)poi_bytes, (unsigned long long)lite_bytes);
      return 1;
    }
    char label[64];
    std::snprintf(label, sizeof label, "count, %g deg boxes", size / 1e7);
    std::printf("%-28s %11.4fs %11.4fs %7.2fx   (%llu POIs in %d boxes)\n", label, poi_count, lite_count,
                lite_count / poi_count, (unsigned long long)poi_found, box_count);
    std::snprintf(label, sizeof label, "walk, %g deg boxes", size / 1e7);
    std::printf("%-28s %11.4fs %11.4fs %7.2fx\n", label, poi_walk, lite_walk, lite_walk / poi_walk);
  }
  db->Close();
  platform::RemoveTree(dir);
  return 0;
}
