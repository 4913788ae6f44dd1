// Opening and creating POI files: the checks before any open, the choice of
// layout, and the object store and database on top.
#pragma once

#include <memory>
#include <string>

#include "poi/database/poi_database.h"
#include "poi/container/stream_store.h"

namespace poi {

// The streams of the POI file at `path` after the check before opening. A
// packed file opens read-only only. Null, with *error saying why (the file
// and, for damage, the offset), when the file is refused.
fw::CRef<CStreamStore> OpenContainer(const std::string& path, bool read_only, std::string* error);

// A new, empty POI file at `path` (replacing any): streams, object store and
// database, closed again. False, with *error, when that fails.
bool CreatePoiFile(const std::string& path, std::string* error);

// Opens the database of the POI file at `path`. Null, with *error, when the
// file is refused or its database is damaged.
std::unique_ptr<CPoiDatabase> OpenPoiDatabase(const std::string& path, bool read_only, std::string* error);

}  // namespace poi
