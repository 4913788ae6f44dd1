// SQLite with an R*Tree index, the peer the POI benchmarks compare with: a
// table of POIs with the same five texts, an rtree_i32 index of their
// points, synchronous writes off, every insert in the transaction the caller
// opens.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace poi_bench {

class SqlitePeer {
 public:
  // Creates the tables unless `existing`, which opens those of an earlier peer.
  explicit SqlitePeer(const std::string& path, bool existing = false) {
    Check(sqlite3_open(path.c_str(), &db_), "open");
    Exec("PRAGMA synchronous=OFF;");
    if (!existing) {
      Exec(
          "CREATE TABLE pois(id INTEGER PRIMARY KEY, name TEXT, comment TEXT, street TEXT, city "
          "TEXT, date TEXT);"
          "CREATE VIRTUAL TABLE idx USING rtree_i32(id, minx, maxx, miny, maxy);");
    }
  }
  ~SqlitePeer() {
    for (sqlite3_stmt* s : {row_, full_row_, point_, rows_, count_, walk_[0], walk_[1]})
      sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  void Begin() { Exec("BEGIN"); }
  void Commit() { Exec("COMMIT"); }

  void Insert(int64_t id, const std::string& name, const char* comment, int32_t x, int32_t y) {
    Prepare(&row_, "INSERT INTO pois VALUES(?, ?, ?, NULL, NULL, '20240501')");
    sqlite3_bind_int64(row_, 1, id);
    sqlite3_bind_text(row_, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (comment) {
      sqlite3_bind_text(row_, 3, comment, -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(row_, 3);
    }
    Check(sqlite3_step(row_), "insert");
    sqlite3_reset(row_);
    InsertPoint(id, x, y);
  }

  // A row with all five texts.
  void Insert(int64_t id, const std::string& name, const std::string& comment,
              const std::string& street, const std::string& city, const std::string& date,
              int32_t x, int32_t y) {
    Prepare(&full_row_, "INSERT INTO pois VALUES(?, ?, ?, ?, ?, ?)");
    sqlite3_bind_int64(full_row_, 1, id);
    const std::string* texts[5] = {&name, &comment, &street, &city, &date};
    for (int i = 0; i < 5; ++i) {
      sqlite3_bind_text(full_row_, i + 2, texts[i]->c_str(), static_cast<int>(texts[i]->size()),
                        SQLITE_STATIC);
    }
    Check(sqlite3_step(full_row_), "insert");
    sqlite3_reset(full_row_);
    InsertPoint(id, x, y);
  }

  // Calls row(x, y, texts) for every POI in the inclusive box, texts being
  // the five columns (null where NULL).
  template <typename Row>
  void WalkRows(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Row row) {
    Prepare(&rows_,
            "SELECT idx.minx, idx.miny, p.name, p.comment, p.street, p.city, p.date FROM idx"
            " JOIN pois p ON p.id = idx.id WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND maxy<=?4");
    Bind(rows_, x0, y0, x1, y1);
    while (sqlite3_step(rows_) == SQLITE_ROW) {
      const char* texts[5];
      for (int i = 0; i < 5; ++i)
        texts[i] = reinterpret_cast<const char*>(sqlite3_column_text(rows_, i + 2));
      row(sqlite3_column_int(rows_, 0), sqlite3_column_int(rows_, 1), texts);
    }
    sqlite3_reset(rows_);
  }

  // POIs in the inclusive box.
  uint64_t Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Prepare(&count_,
            "SELECT count(*) FROM idx WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND maxy<=?4");
    Bind(count_, x0, y0, x1, y1);
    sqlite3_step(count_);
    const uint64_t n = static_cast<uint64_t>(sqlite3_column_int64(count_, 0));
    sqlite3_reset(count_);
    return n;
  }

  // Reads the name (and the comment) of every POI in the box; returns how
  // many, adding the bytes of the names to *name_bytes.
  uint64_t Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint64_t* name_bytes,
                bool comments = false) {
    sqlite3_stmt* walk =
        Prepare(&walk_[comments ? 1 : 0],
                comments ? "SELECT p.name, p.comment FROM idx JOIN pois p ON p.id = "
                           "idx.id WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND "
                           "maxy<=?4"
                         : "SELECT p.name FROM idx JOIN pois p ON p.id = idx.id "
                           "WHERE minx>=?1 AND maxx<=?3 AND miny>=?2 AND maxy<=?4");
    Bind(walk, x0, y0, x1, y1);
    uint64_t n = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      *name_bytes += static_cast<uint64_t>(sqlite3_column_bytes(walk, 0));
      if (comments) sqlite3_column_text(walk, 1);
      ++n;
    }
    sqlite3_reset(walk);
    return n;
  }

 private:
  void InsertPoint(int64_t id, int32_t x, int32_t y) {
    Prepare(&point_, "INSERT INTO idx VALUES(?, ?, ?, ?, ?)");
    sqlite3_bind_int64(point_, 1, id);
    sqlite3_bind_int(point_, 2, x);
    sqlite3_bind_int(point_, 3, x);
    sqlite3_bind_int(point_, 4, y);
    sqlite3_bind_int(point_, 5, y);
    Check(sqlite3_step(point_), "insert");
    sqlite3_reset(point_);
  }

  void Check(int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
      std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db_));
      std::exit(1);
    }
  }
  // Statements are prepared when first used, as a program that only reads
  // would not prepare the inserts.
  sqlite3_stmt* Prepare(sqlite3_stmt** statement, const char* sql) {
    if (!*statement) Check(sqlite3_prepare_v2(db_, sql, -1, statement, nullptr), sql);
    return *statement;
  }
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }
  static void Bind(sqlite3_stmt* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t v[4] = {x0, y0, x1, y1};
    for (int k = 0; k < 4; ++k) sqlite3_bind_int(s, k + 1, v[k]);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *row_ = nullptr, *full_row_ = nullptr, *point_ = nullptr, *rows_ = nullptr,
               *count_ = nullptr;
  sqlite3_stmt* walk_[2] = {nullptr, nullptr};
};

}  // namespace poi_bench
