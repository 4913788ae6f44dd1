// Opening and creating POI files: the checks before any open, the choice of
// layout, and the object store and database on top.
#pragma once

#include <memory>
#include <string>

#include "platform/status.h"
#include "poi/container/stream_store.h"
#include "poi/database/poi_database.h"

namespace poi {

// The streams of the POI file at `path` after the check before opening (a
// file left by a writer that died is rolled back first). A packed file opens
// read-only only. When the file is refused, a status says why, with the file
// and, for damage, the offset.
platform::Result<fw::CRef<CStreamStore>> OpenContainer(const std::string& path, bool read_only);

// A new, empty POI file at `path` (replacing any): streams, object store and
// database, closed again.
platform::Status CreatePoiFile(const std::string& path);

// Opens the database of the POI file at `path`; a status when the file is
// refused or its database is damaged.
platform::Result<std::unique_ptr<CPoiDatabase>> OpenPoiDatabase(const std::string& path,
                                                                bool read_only);

}  // namespace poi
