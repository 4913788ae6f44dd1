// POI files against SQLite with an R*Tree index, side by side on the same
// points: one writing session adding N POIs (five texts each), then counts
// and walks (reading each name) over boxes of several sizes.
//
//   poi_bench [POI count, default 1000000]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/host_file.h"
#include "poi_file.h"
#include "sample_types.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Point {
  int32_t x, y;
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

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
  std::string error;
  if (!poi::CreatePoiFile(ppi, &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  auto db = poi::OpenPoiDatabase(ppi, false, &error);
  const uint32_t type = poi::AddSampleType(*db, "Bench");
  for (size_t i = 0; i < count; ++i) {
    db->AddPoi(type, points[i].x, points[i].y, poi::SampleValues(Name(i), "comment"));
  }
  db->Close();
  const double poi_import = Seconds(t0);

  sqlite3* lite = nullptr;
  t0 = Clock::now();
  Check(sqlite3_open(sql.c_str(), &lite), lite, "open");
  Check(sqlite3_exec(lite,
                     "PRAGMA synchronous=OFF;"
                     "CREATE TABLE pois(id INTEGER PRIMARY KEY, name TEXT, comment TEXT, street TEXT,"
                     " city TEXT, date TEXT);"
                     "CREATE VIRTUAL TABLE idx USING rtree_i32(id, minx, maxx, miny, maxy);",
                     nullptr, nullptr, nullptr),
        lite, "schema");
  Check(sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr), lite, "begin");
  sqlite3_stmt *row, *box;
  sqlite3_prepare_v2(lite, "INSERT INTO pois VALUES(?, ?, ?, NULL, NULL, '20240501')", -1, &row, nullptr);
  sqlite3_prepare_v2(lite, "INSERT INTO idx VALUES(?, ?, ?, ?, ?)", -1, &box, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const std::string name = Name(i);
    sqlite3_bind_int64(row, 1, static_cast<int64_t>(i));
    sqlite3_bind_text(row, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(row, 3, "comment", 7, SQLITE_STATIC);
    Check(sqlite3_step(row), lite, "insert");
    sqlite3_reset(row);
    sqlite3_bind_int64(box, 1, static_cast<int64_t>(i));
    sqlite3_bind_int(box, 2, points[i].x);
    sqlite3_bind_int(box, 3, points[i].x);
    sqlite3_bind_int(box, 4, points[i].y);
    sqlite3_bind_int(box, 5, points[i].y);
    Check(sqlite3_step(box), lite, "insert");
    sqlite3_reset(box);
  }
  Check(sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr), lite, "commit");
  sqlite3_finalize(row);
  sqlite3_finalize(box);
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
  db = poi::OpenPoiDatabase(ppi, true, &error);
  if (!db) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  const uint64_t first_found = db->CountPois(type, first);
  const double poi_first = Seconds(t0);
  sqlite3_close(lite);
  t0 = Clock::now();
  Check(sqlite3_open(sql.c_str(), &lite), lite, "open");
  sqlite3_stmt *count_stmt, *walk_stmt;
  sqlite3_prepare_v2(lite, "SELECT count(*) FROM idx WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND maxy<=?4", -1,
                     &count_stmt, nullptr);
  sqlite3_prepare_v2(lite,
                     "SELECT p.name FROM idx JOIN pois p ON p.id = idx.id"
                     " WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND maxy<=?4",
                     -1, &walk_stmt, nullptr);
  {
    const int32_t v[4] = {first.x0, first.y0, first.x1, first.y1};
    for (int k = 0; k < 4; ++k) sqlite3_bind_int(count_stmt, k + 1, v[k]);
    sqlite3_step(count_stmt);
    const uint64_t b = static_cast<uint64_t>(sqlite3_column_int64(count_stmt, 0));
    sqlite3_reset(count_stmt);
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
    for (const poi::Box& b : boxes) {
      const int32_t v[4] = {b.x0, b.y0, b.x1, b.y1};
      for (int k = 0; k < 4; ++k) sqlite3_bind_int(count_stmt, k + 1, v[k]);
      sqlite3_step(count_stmt);
      lite_found += static_cast<uint64_t>(sqlite3_column_int64(count_stmt, 0));
      sqlite3_reset(count_stmt);
    }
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
    for (const poi::Box& b : boxes) {
      const int32_t v[4] = {b.x0, b.y0, b.x1, b.y1};
      for (int k = 0; k < 4; ++k) sqlite3_bind_int(walk_stmt, k + 1, v[k]);
      while (sqlite3_step(walk_stmt) == SQLITE_ROW) lite_bytes += static_cast<uint64_t>(sqlite3_column_bytes(walk_stmt, 0));
      sqlite3_reset(walk_stmt);
    }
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
  sqlite3_finalize(count_stmt);
  sqlite3_finalize(walk_stmt);
  sqlite3_close(lite);
  db->Close();
  platform::RemoveTree(dir);
  return 0;
}
