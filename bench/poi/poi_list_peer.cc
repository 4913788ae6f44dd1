// The peer of `tarsel import`, `tarsel list` and `tarsel export`: the same
// work with SQLite and an R*Tree index in place of a POI file. The CSV is
// read and written by the tarsel command's own list code, so the two sides
// differ only in where the POIs are kept.
//
//   poi_list_peer make-csv FILE COUNT    COUNT POIs over a region the size of
//                                        Europe: name, latitude, longitude,
//                                        comment (the input of both sides)
//   poi_list_peer import DB CSV          a new database with the POIs of CSV,
//                                        in one transaction
//   poi_list_peer list DB                latitude, longitude, name and comment
//                                        of every POI, as tarsel list prints
//   poi_list_peer export DB OUT          every POI as CSV, as tarsel export
//                                        writes it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

#include "platform/host_file.h"
#include "poi_list.h"
#include "sqlite_peer.h"

namespace {

using tarsel_tool::ListedPoi;
using tarsel_tool::ListFormat;

int MakeCsv(const std::string& path, size_t count) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> lons(-100000000, 300000000), lats(350000000, 600000000);
  platform::AtomicFileWriter out;
  std::string piece = "name,latitude,longitude,comment\n";
  bool ok = out.Open(path).ok();
  for (size_t i = 0; ok && i < count; ++i) {
    const int32_t latitude = lats(rng), longitude = lons(rng);
    piece += "POI number " + std::to_string(i) + "," + tarsel_tool::FormatDegrees(latitude) + "," +
             tarsel_tool::FormatDegrees(longitude) + ",comment\n";
    if (piece.size() >= (1 << 16)) {
      ok = out.Write(piece).ok();
      piece.clear();
    }
  }
  if (ok && out.Write(piece).ok() && out.Commit().ok()) return 0;
  std::fprintf(stderr, "%s\n", out.status().message().c_str());
  return 1;
}

int Import(const std::string& db_path, const std::string& csv) {
  (void)platform::RemoveFile(db_path);
  poi_bench::SqlitePeer db(db_path);
  db.Begin();
  int64_t id = 0;
  std::string error;
  const bool read = tarsel_tool::ReadCsvFile(
      csv,
      [&](ListedPoi& p) {
        db.Insert(id++, p.name, p.comment, p.street, p.city, p.date, p.longitude, p.latitude);
        return true;
      },
      &error);
  if (!read) return std::fprintf(stderr, "%s: %s\n", csv.c_str(), error.c_str()), 1;
  db.Commit();
  std::printf("imported %lld POIs\n", static_cast<long long>(id));
  return 0;
}

// Every POI of the database, as the walk over the whole world finds them.
template <typename Visit>
void WalkAll(const std::string& db_path, Visit visit) {
  poi_bench::SqlitePeer db(db_path, true);
  ListedPoi poi;
  db.WalkRows(
      -1800000000, -900000000, 1800000000, 900000000,
      [&](int32_t x, int32_t y, const char* const* texts) {
        poi.longitude = x;
        poi.latitude = y;
        std::string* fields[5] = {&poi.name, &poi.comment, &poi.street, &poi.city, &poi.date};
        for (int i = 0; i < 5; ++i) fields[i]->assign(texts[i] ? texts[i] : "");
        visit(poi);
      });
}

int List(const std::string& db_path) {
  WalkAll(db_path, [](const ListedPoi& p) {
    std::cout << tarsel_tool::FormatDegrees(p.latitude) << "\t"
              << tarsel_tool::FormatDegrees(p.longitude) << "\t" << p.name << "\t" << p.comment
              << "\n";
  });
  return 0;
}

int Export(const std::string& db_path, const std::string& output) {
  platform::AtomicFileWriter out;
  std::string piece = tarsel_tool::ListHead(ListFormat::kCsv);
  bool ok = out.Open(output).ok();
  size_t count = 0;
  WalkAll(db_path, [&](const ListedPoi& p) {
    tarsel_tool::AppendListPoi(ListFormat::kCsv, p, count++, &piece);
    if (piece.size() >= (1 << 16)) {
      ok = ok && out.Write(piece).ok();
      piece.clear();
    }
  });
  if (ok && out.Write(piece).ok() && out.Commit().ok()) {
    std::printf("exported %zu POIs to %s\n", count, output.c_str());
    return 0;
  }
  std::fprintf(stderr, "%s\n", out.status().message().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make-csv" && argc == 4) return MakeCsv(argv[2], std::strtoul(argv[3], nullptr, 10));
  if (mode == "import" && argc == 4) return Import(argv[2], argv[3]);
  if (mode == "list" && argc == 3) return List(argv[2]);
  if (mode == "export" && argc == 4) return Export(argv[2], argv[3]);
  std::fprintf(
      stderr,
      "usage: poi_list_peer make-csv FILE COUNT | import DB CSV | list DB | export DB OUT\n");
  return 2;
}
