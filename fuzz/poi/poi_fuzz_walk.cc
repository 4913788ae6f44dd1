/*
 * Writes each fuzz input to a file in a folder of its own and drives the POI database over it. A
 * read-only pass walks attributes, types, layers, POIs and counts with bounded loops; with change
 * set, a second session adds a POI to type 0 and removes it again. Storage errors end a pass
 * quietly, and a writing session that fails is abandoned rather than closed. The folder is made on
 * the first call to FuzzFolder and removed when the process ends.
 */
#include "poi_fuzz_walk.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host_file.h"
#include "poi/container/storage_error.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"

namespace poi::fuzz {

const std::string& FuzzFolder() {
  struct Folder {
    Folder() {
      // In memory where the machine offers it: the runs create, delete and
      // roll back files all the time, and a disk makes each of them wait.
      std::string shm = "/dev/shm/poi-fuzz-XXXXXX";
      // mkdtemp replaces the XXXXXX in the string itself, so on success shm already holds the
      // folder's path.
      if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(shm.data()) != nullptr) {
        path = shm;
        return;
      }
      // Without a writable /dev/shm the folder goes in the host's temporary place; having no
      // folder at all ends the process.
      if (!platform::MakeUniqueTempDirectory("poi-fuzz-", &path)) std::abort();
    }
    ~Folder() { platform::RemoveTree(path); }
    std::string path;
  };
  static const Folder folder;
  return folder.path;
}

std::string WriteInput(const uint8_t header[16], const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder() + "/input.ppi";
  platform::HostFile file;
  // Every input uses the same path, opened with kCreateAlways.
  if (!file.Open(path, platform::Access::kReadWrite, platform::Disposition::kCreateAlways))
    std::abort();
  file.Write(header, 16);
  // An empty input gives a file of the header alone.
  if (size > 0) file.Write(data, size);
  return path;
}

namespace {

void ReadEverything(CPoiDatabase& db) {
  // The caps (64 attributes, 16 types) keep a file that claims huge counts from making a run slow.
  for (uint32_t n = 0; n < db.AttributeCount() && n < 64; ++n) db.Attribute(n);
  for (uint32_t t = 0; t < db.TypeCount() && t < 16; ++t) {
    db.TypeKind(t);
    db.TypeInternalName(t);
    db.TypeEntityName(t);
    db.TypeLanguages(t);
    for (const auto& v : db.TypeValues(t)) {
      if (v) v->AsWide();
    }
    db.FindAttribute(t, "TYPE_LABEL");
    for (uint32_t layer : db.TypeLayers(t)) {
      db.Layer(layer);
      db.LayerText(layer, false);
      db.LayerText(layer, true);
    }
    db.EnumeratePois(t, kWorldBox, {"POI_NAME", "POI_COMMENT", "POI_DATE", "TYPE_ICON"},
                     [](const PoiVisit& v) {
                       for (const auto& value : v.values) {
                         if (value) value->AsWide();
                       }
                       return true;
                     });
    db.CountPois(t, {-1000, -1000, 5000000, 5000000});
    const std::vector<uint8_t> any(8, 255);
    // CountPois runs with level lists of length 0, 1 and 2, every level 255.
    for (size_t d = 0; d < 3; ++d) {
      const std::vector<uint8_t> levels(any.begin(), any.begin() + d);
      db.CountPois(t, kWorldBox, &levels);
    }
  }
  for (uint32_t n = 0; n < db.AttributeCount() && n < 16; ++n) {
    // Value numbers come from icon lists in real files; try the first few.
    try {
      db.Value(n);
    } catch (const CStorageError&) {
    }
  }
}

}  // namespace

void OpenAndWalk(const std::string& path, bool change) {
  // The first session opens with true and only reads; the second passes false for a writing
  // session.
  auto opened = OpenPoiDatabase(path, true);
  if (!opened.ok()) return;
  std::unique_ptr<CPoiDatabase> db = std::move(opened).value();
  try {
    ReadEverything(*db);
  } catch (const CStorageError&) {
  }
  // The reading session is closed before the same path is opened again for writing.
  db->Close();
  if (!change) return;
  opened = OpenPoiDatabase(path, false);
  if (!opened.ok()) return;
  db = std::move(opened).value();
  try {
    if (db->TypeCount() > 0) {
      db->AddPoi(0, 12345, 67890, SampleValues("fuzz"));
      // The POI added just before is removed by the same name, so a change that succeeds takes
      // back what it added.
      db->RemovePoiByName(0, fw::CWideString(u"fuzz"));
    }
    db->Close();
  } catch (const CStorageError&) {
    // After an error the writing session is abandoned instead of closed.
    db->Abandon();
  }
}

}  // namespace poi::fuzz
