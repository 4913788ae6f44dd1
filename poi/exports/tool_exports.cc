// The batch import, guided tours, downloads and conversions.
#include "poi/features/batch_import.h"
#include "poi/features/conversions.h"
#include "export_support.h"
#include "poi/features/guided_tour.h"
#include "poi/features/gzip_download.h"

using tarsel::Guarded;
using tarsel::NewBstr;
using tarsel::WideOf;

namespace {

bool HasType(poi::CPOIFile* file, int type) {
  bool valid = false;
  const platform::Status read =
      file->Read([&](poi::CPoiDatabase& db) { valid = type >= 0 && static_cast<uint32_t>(type) < db.TypeCount(); });
  return read.ok() && valid;
}

}  // namespace

extern "C" {

int CPOIFile_AddPOIsFromASC(CPOIFile* handle, int type, int count, const char16_t* const* names,
                            const double* latitudes, const double* longitudes, TarselImportProgress progress) {
  return Guarded(0, [&] {
    poi::CPOIFile* file = tarsel::FileOf(handle);
    if (!file || count < 0 || !HasType(file, type)) return 0;
    poi::ImportProgress told;
    if (progress) {
      told = [&](size_t index, size_t n) {
        return progress(static_cast<int>(index), static_cast<int>(n)) != 0;
      };
    }
    return poi::AddPoisFromList(*file, static_cast<uint32_t>(type), static_cast<size_t>(count), names, latitudes,
                                longitudes, told)
                   .ok()
               ? 1
               : 0;
  });
}

int GetGuidedTourTranslatedNameAndCountry(const char16_t* tour_path, const char16_t* language, BSTR* name,
                                          BSTR* country) {
  return Guarded(0, [&] {
    if (!tour_path || !*tour_path) return 0;
    fw::CWideString found_name, found_country;
    bool name_found = false;
    const bool read = poi::ReadGuidedTourName(poi::HostPath(WideOf(tour_path)), WideOf(language), &found_name,
                                              &name_found, &found_country)
                          .ok();
    if (name_found && name) *name = NewBstr(found_name);
    if (!read) return 0;
    if (country) *country = NewBstr(found_country);
    return 1;
  });
}

int UnCompressFileWithCRCControl(const char16_t* folder, const char16_t* file_name, BSTR* output_name) {
  fw::CWideString name;
  if (output_name && *output_name) name = fw::CWideString(*output_name, static_cast<int>(SysStringLen(*output_name)));
  const int result = Guarded(poi::kUnpackCannotOpen,
                             [&] { return poi::UnpackDownload(WideOf(folder), WideOf(file_name), &name); });
  if (output_name) {
    SysFreeString(*output_name);
    *output_name = Guarded<BSTR>(nullptr, [&] { return NewBstr(name); });
  }
  return result;
}

int ConvertSaves(const char16_t* source, const char16_t* destination) {
  return Guarded(0, [&] {
    if (!source || !destination) return 0;
    return poi::ConvertSaves(poi::HostPath(WideOf(source)), poi::HostPath(WideOf(destination))).ok() ? 1 : 0;
  });
}

BSTR ConvertUserPOIs(const char16_t* source, const char16_t* folder, HBITMAP folder_icon16) {
  return Guarded<BSTR>(nullptr, [&]() -> BSTR {
    if (!source || !folder) return nullptr;
    const platform::Result<std::string> target =
        poi::ConvertUserPois(poi::HostPath(WideOf(source)), poi::HostPath(WideOf(folder)),
                             tarsel::IconOf(folder_icon16, poi::kIconSide), poi::LocalDate());
    return target.ok() ? NewBstr(fw::Utf8ToWide(*target)) : nullptr;
  });
}

}  // extern "C"
