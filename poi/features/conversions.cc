/*
 * Moves POIs between files. ConvertSaves copies every type's POIs of one file into type 0 of
 * another. ConvertUserPois rebuilds a single-type user file inside a folder, naming its type after
 * the folder. Both delete the source only after every earlier step, closing included, has
 * succeeded.
 */
#include "poi/features/conversions.h"

#include "platform/host_file.h"
#include "poi/handle/poi_handle.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_rebuild.h"

namespace poi {
namespace {

// The text after the last separator.
std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

platform::Status ConvertSaves(const std::string& source, const std::string& destination) {
  platform::Result<fw::CRef<CPOIFile>> from = CPOIFile::Open(source);
  if (!from.ok()) return from.status();
  platform::Result<fw::CRef<CPOIFile>> to = CPOIFile::Open(destination);
  if (!to.ok()) return to.status();
  // All POIs are read out first, one list per source type, so the destination is changed in a
  // separate write.
  std::vector<std::vector<PoiRecord>> saved;
  platform::Status read = (*from)->Read([&](CPoiDatabase& saves) {
    for (uint32_t t = 0; t < saves.TypeCount(); ++t) saved.push_back(ReadPois(saves, t));
  });
  if (!read.ok()) return read;
  const platform::Result<bool> copied = (*to)->Change([&](CPoiDatabase& target) {
    // A destination without types cannot take the POIs; the false reported here becomes
    // kInvalidArgument below.
    if (target.TypeCount() == 0) return false;
    for (const std::vector<PoiRecord>& pois : saved) {
      if (!AddPois(target, 0, pois)) return false;
    }
    return true;
  });
  if (!copied.ok()) return copied.status();
  if (!*copied) {
    return platform::Status(platform::StatusCode::kInvalidArgument,
                            "a POI could not be added to type 0", destination);
  }
  // Both files are closed before the source is deleted.
  for (CPOIFile* file : {from->get(), to->get()}) {
    platform::Status closed = file->Close();
    if (!closed.ok()) return closed;
  }
  return platform::RemoveFile(source);
}

platform::Result<std::string> ConvertUserPois(const std::string& source, const std::string& folder,
                                              const fw::CRef<CPoiBitmap>& folder_icon,
                                              const LayerDate& date) {
  // Trailing slashes are trimmed, but a lone "/" is kept. For example, "Favourites/" with source
  // "a/user.ppi" gives the target "Favourites/user.ppi".
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string target = trimmed + "/" + LastComponent(source);
  // An existing target is refused before the source is even opened.
  if (platform::PathExists(target))
    return platform::Status(platform::StatusCode::kAlreadyExists, "exists already", target);
  platform::Result<fw::CRef<CPOIFile>> file = CPOIFile::Open(source);
  if (!file.ok()) return file.status();
  platform::Status built;
  platform::Status read = (*file)->Read([&](CPoiDatabase& db) {
    if (db.TypeCount() != 1 || db.TypeEntityName(0) != kUserTypeEntity) {
      built = platform::Status(platform::StatusCode::kInvalidArgument,
                               "not a user-POI file (one type of entity USER)", source);
      return;
    }
    TypeOverride change;
    // The type's first name part becomes the folder's last component, and its second part and
    // label the stored "INT" label.
    change.part1 = fw::Utf8ToWide(LastComponent(trimmed));
    change.part2 = change.label = StoredLabel(db, 0, "INT");
    // Without a given folder icon, the type's own icon 0 is used.
    change.folder_icon = folder_icon ? folder_icon : TypeIcon(db, 0, 0);
    built = WriteRebuiltFile(db, target, target, &change, date);
  });
  // The source is closed whatever happened inside the read. The read, close and build statuses are
  // then checked in that order.
  platform::Status closed = (*file)->Close();
  if (!read.ok()) return read;
  if (!closed.ok()) return closed;
  if (!built.ok()) return built;
  if (platform::Status removed = platform::RemoveFile(source); !removed.ok()) return removed;
  return target;
}

}  // namespace poi
