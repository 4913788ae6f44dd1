#include "poi/features/conversions.h"

#include "poi/types/internal_name.h"
#include "platform/host_file.h"
#include "poi/handle/poi_handle.h"
#include "poi/types/type_rebuild.h"

namespace poi {
namespace {

// The text after the last separator.
std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ConvertSaves(const std::string& source, const std::string& destination, std::string* error) {
  fw::CRef<CPOIFile> from = CPOIFile::Open(source, error);
  if (!from) return false;
  fw::CRef<CPOIFile> to = CPOIFile::Open(destination, error);
  if (!to) return false;
  std::vector<std::vector<PoiRecord>> saved;
  const bool read = from->Read([&](CPoiDatabase& saves) {
    for (uint32_t t = 0; t < saves.TypeCount(); ++t) saved.push_back(ReadPois(saves, t));
  });
  const bool copied = read && to->Change([&](CPoiDatabase& target) {
    if (target.TypeCount() == 0) return false;
    for (const std::vector<PoiRecord>& pois : saved) {
      if (!AddPois(target, 0, pois)) return false;
    }
    return true;
  });
  if (!copied) {
    if (error) *error = !to->last_error().empty() ? to->last_error() : from->last_error();
    if (error && error->empty()) *error = destination + ": a POI could not be added to type 0";
    return false;
  }
  from->Close();
  to->Close();
  if (!platform::RemoveFile(source)) {
    if (error) *error = source + ": cannot delete it";
    return false;
  }
  return true;
}

std::string ConvertUserPois(const std::string& source, const std::string& folder,
                            const fw::CRef<CPoiBitmap>& folder_icon, const LayerDate& date, std::string* error) {
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string target = trimmed + "/" + LastComponent(source);
  if (platform::PathExists(target)) {
    if (error) *error = target + ": exists already";
    return {};
  }
  fw::CRef<CPOIFile> file = CPOIFile::Open(source, error);
  if (!file) return {};
  bool built = false;
  std::string why;
  file->Read([&](CPoiDatabase& db) {
    if (db.TypeCount() != 1 || db.TypeEntityName(0) != kUserTypeEntity) {
      why = source + ": not a user-POI file (one type of entity USER)";
      return;
    }
    TypeOverride change;
    change.part1 = fw::Utf8ToWide(LastComponent(trimmed));
    change.part2 = change.label = StoredLabel(db, 0, "INT");
    change.folder_icon = folder_icon ? folder_icon : TypeIcon(db, 0, 0);
    built = WriteRebuiltFile(db, target, target, &change, date, &why);
  });
  file->Close();
  if (!built) {
    if (error) *error = !why.empty() ? why : file->last_error();
    return {};
  }
  if (!platform::RemoveFile(source)) {
    if (error) *error = source + ": cannot delete it";
    return {};
  }
  return target;
}

}  // namespace poi
