// Rebuilding POI files type by type: what changing a type, and moving a
// user-POI file into a folder, are made of. A type is carried over as its
// kind, entity name, name parts, INT label and three icons, re-created with
// CreateType, and its POIs copied with their coordinates and the five values
// name, comment, street, city and date.
#pragma once

#include <optional>
#include <string>

#include "platform/status.h"
#include "poi/database/poi_database.h"
#include "poi/types/type_store.h"

namespace poi {

// What replaces parts of one type; an absent text or null icon keeps the
// type's own.
struct TypeOverride {
  uint32_t type = 0;
  std::optional<fw::CWideString> part1, part2, label;
  fw::CRef<CPoiBitmap> icon, large_icon, folder_icon;
};

// The TypeSpec that re-creates type t with `change` applied (when it names
// t). False when the internal name of t cannot be split and no new parts
// replace it.
bool CarryOverSpec(const CPoiDatabase& db, uint32_t t, const TypeOverride* change, TypeSpec* spec);

// Adds every POI of type `from` of `source` to type `to` of `target`, in walk
// order. False at the first POI the target refuses (those before it stay).
bool CopyPois(CPoiDatabase& source, uint32_t from, CPoiDatabase& target, uint32_t to);

// A POI with the values a type made here stores (kPoiValueNames).
struct PoiRecord {
  int32_t x = 0, y = 0;
  std::vector<fw::CRef<CPoiValue>> values;
};
// Every POI of type t in walk order, read before anything is written, so a
// storage error of the source cannot meet a half-written target.
std::vector<PoiRecord> ReadPois(CPoiDatabase& db, uint32_t t);
// Adds them in order; false at the first one refused.
bool AddPois(CPoiDatabase& db, uint32_t t, const std::vector<PoiRecord>& pois);

// Writes a new POI file at `path` holding the types of `source` in order
// (the layout of its layer table chosen as for a file named `final_name`),
// each carried over with `change` applied, and closes it. A failure (a type
// that cannot be carried over, a POI refused, a storage error of either
// file) removes the new file and says why.
platform::Status WriteRebuiltFile(CPoiDatabase& source, const std::string& path,
                                  const std::string& final_name, const TypeOverride* change,
                                  const LayerDate& date);

}  // namespace poi
