// The library's batch import and walks against SQLite with an R*Tree index,
// side by side on the same points: CPOIFile_AddPOIsFromASC adding N named
// POIs in one call (written when it returns) against N inserts in one
// transaction; then walks reading names and comments, over the whole world
// through the exported interface and over boxes through the database.
//
//   tarsel_bench [POI count, default 1000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/host_file.h"
#include "poi/database/poi_file.h"
#include "sqlite_peer.h"
#include "tarsel.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Row(const char* label, double ours, double peer, const std::string& note = "") {
  std::printf("%-34s %10.3fs %10.3fs %7.2fx   %s\n", label, ours, peer, peer / ours, note.c_str());
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::string dir;
  if (!platform::MakeUniqueTempDirectory("tarsel-bench-", &dir)) return 1;
  const std::string ppi = dir + "/bench.ppi", sql = dir + "/bench.sqlite";

  // Points over a region the size of Europe.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lons(-10.0, 30.0), lats(35.0, 60.0);
  std::vector<double> latitudes(count), longitudes(count);
  std::vector<std::string> names(count);
  std::vector<std::u16string> wide_names(count);
  std::vector<const char16_t*> name_pointers(count);
  for (size_t i = 0; i < count; ++i) {
    latitudes[i] = lats(rng);
    longitudes[i] = lons(rng);
    names[i] = "POI number " + std::to_string(i);
    wide_names[i] = Wide(names[i]);
    name_pointers[i] = wide_names[i].c_str();
  }

  const std::u16string wide_path = Wide(ppi);
  CPOIFile* file = CPOIFile_Create(wide_path.c_str());
  if (!file || CPOIFile_CreateUserType(file, u"Bench", u"Points", u"Points", nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "cannot make %s\n", ppi.c_str());
    return 1;
  }
  auto t0 = Clock::now();
  if (!CPOIFile_AddPOIsFromASC(file, 0, static_cast<int>(count), name_pointers.data(), latitudes.data(),
                               longitudes.data(), nullptr)) {
    std::fprintf(stderr, "the import failed\n");
    return 1;
  }
  const double ours_import = Seconds(t0);

  t0 = Clock::now();
  poi_bench::SqlitePeer lite(sql);
  lite.Begin();
  for (size_t i = 0; i < count; ++i) {
    lite.Insert(static_cast<int64_t>(i), names[i], nullptr, static_cast<int32_t>(longitudes[i] * 1e7),
                static_cast<int32_t>(latitudes[i] * 1e7));
  }
  lite.Commit();
  const double peer_import = Seconds(t0);

  platform::HostEntry ppi_entry, sql_entry;
  platform::StatPath(ppi, &ppi_entry);
  platform::StatPath(sql, &sql_entry);
  std::printf("%zu POIs\n%-34s %11s %11s %8s\n", count, "", "Tarsel", "SQLite", "ratio");
  Row("import (one call / one transaction)", ours_import, peer_import);
  std::printf("%-34s %11.1f %11.1f\n", "file bytes per POI", double(ppi_entry.size) / count,
              double(sql_entry.size) / count);

  // The whole world through the exported interface.
  const poi::Box world = poi::kWorldBox;
  t0 = Clock::now();
  const int counted = CPOIFile_CountPOIs(file, 0);
  const double ours_count = Seconds(t0);
  t0 = Clock::now();
  const uint64_t peer_counted = lite.Count(world.x0, world.y0, world.x1, world.y1);
  Row("count, whole world", ours_count, Seconds(t0));
  (void)peer_counted;
  t0 = Clock::now();
  TarselNameAndComment* list = nullptr;
  const int listed = CPOIFile_GetPOINamesAndComments(file, 0, &list);
  uint64_t ours_bytes = 0;
  for (int i = 0; i < listed; ++i) {
    for (const char16_t* c = list[i].name; *c; ++c) ++ours_bytes;
    CoTaskMemFree(list[i].name);
    CoTaskMemFree(list[i].comment);
  }
  CoTaskMemFree(list);
  const double ours_list = Seconds(t0);
  uint64_t peer_bytes = 0;
  t0 = Clock::now();
  const uint64_t peer_listed = lite.Walk(world.x0, world.y0, world.x1, world.y1, &peer_bytes, true);
  Row("names and comments, whole world", ours_list, Seconds(t0));
  CPOIFile_Close(file);
  if (static_cast<uint64_t>(counted) != count || static_cast<uint64_t>(listed) != peer_listed ||
      ours_bytes != peer_bytes) {
    std::fprintf(stderr, "results differ: %d/%llu POIs, %llu/%llu name bytes\n", listed,
                 (unsigned long long)peer_listed, (unsigned long long)ours_bytes, (unsigned long long)peer_bytes);
    return 1;
  }

  // Boxes, through the database the interface opens.
  auto opened = poi::OpenPoiDatabase(ppi, true);
  if (!opened.ok()) return std::fprintf(stderr, "%s\n", opened.status().ToString().c_str()), 1;
  std::unique_ptr<poi::CPoiDatabase> db = std::move(opened).value();
  std::uniform_int_distribution<int32_t> xs(-100000000, 300000000), ys(350000000, 600000000);
  for (const int32_t size : {1000000, 10000000}) {
    std::vector<poi::Box> boxes;
    for (int i = 0; i < 200; ++i) {
      const int32_t x = xs(rng), y = ys(rng);
      boxes.push_back({x, y, x + size, y + size});
    }
    // One untimed round each, so both start with their caches warm.
    for (const poi::Box& b : boxes) {
      db->CountPois(0, b);
      lite.Count(b.x0, b.y0, b.x1, b.y1);
    }
    uint64_t ours_found = 0, peer_found = 0;
    ours_bytes = peer_bytes = 0;
    t0 = Clock::now();
    for (const poi::Box& b : boxes) {
      db->EnumeratePois(0, b, {"POI_NAME", "POI_COMMENT"}, [&](const poi::PoiVisit& v) {
        ++ours_found;
        ours_bytes += v.values[0]->RawText().size();
        return true;
      });
    }
    const double ours_walk = Seconds(t0);
    t0 = Clock::now();
    for (const poi::Box& b : boxes) peer_found += lite.Walk(b.x0, b.y0, b.x1, b.y1, &peer_bytes, true);
    const double peer_walk = Seconds(t0);
    if (ours_found != peer_found || ours_bytes != peer_bytes) {
      std::fprintf(stderr, "box results differ: %llu/%llu\n", (unsigned long long)ours_found,
                   (unsigned long long)peer_found);
      return 1;
    }
    char label[64];
    std::snprintf(label, sizeof label, "walk, 200 boxes of %g deg", size / 1e7);
    Row(label, ours_walk, peer_walk, std::to_string(ours_found) + " POIs");
  }
  db->Close();
  platform::RemoveTree(dir);
  return 0;
}
