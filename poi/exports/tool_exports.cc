// The batch import, guided tours, downloads and conversions.
#include "export_support.h"
#include "poi/features/batch_import.h"
#include "poi/features/conversions.h"
#include "poi/features/guided_tour.h"
#include "poi/features/gzip_download.h"

using tarsel::Failed;
using tarsel::Guarded;
using tarsel::NewBstr;
using tarsel::WideOf;

namespace {

// Reads the type count through a read access and checks that type lies in [0, count). A failed
// read or an out-of-range type yields false along with its reason, so callers can return at once.
bool HasType(poi::CPOIFile* file, int type) {
  uint32_t count = 0;
  const platform::Status read = file->Read([&](poi::CPoiDatabase& db) { count = db.TypeCount(); });
  if (!read.ok()) return Failed(false, read);
  if (type < 0 || static_cast<uint32_t>(type) >= count)
    return Failed(false, tarsel::NoType(type, count));
  return true;
}

// The failure of UnpackDownload's `result` for the file at `path`.
std::string UnpackFailure(int result, const std::string& path, const fw::CWideString& output_name) {
  switch (result) {
    case poi::kUnpackCopied:
      return path + ": not a gzip file; copied unchanged as " + fw::WideToUtf8(output_name);
    case poi::kUnpackMissingInput:
      return path + ": the file is missing";
    case poi::kUnpackDataError:
      return path +
             ": not a gzip file, or its data or CRC-32 is damaged (what was unpacked before stays)";
    case poi::kUnpackCannotOpen:
      return path + ": it or its output file cannot be opened";
    default:
      return path + ": the decompressor failed (zlib code " + std::to_string(result) + ")";
  }
}

}  // namespace

extern "C" {

int CPOIFile_AddPOIsFromASC(CPOIFile* handle, int type, int count, const char16_t* const* names,
                            const double* latitudes, const double* longitudes,
                            TarselImportProgress progress) {
  return Guarded(0, [&] {
    poi::CPOIFile* file = tarsel::FileOf(handle);
    if (!file) return 0;
    // Checked before the cast to size_t below, where a negative count would become a huge one.
    if (count < 0) return Failed(0, "a negative count (" + std::to_string(count) + ")");
    if (!HasType(file, type)) return 0;
    poi::ImportProgress told;
    if (progress) {
      // The C callback returns nonzero to stop, and the adapter turns that into the true that
      // AddPoisFromList reads as a cancel. It captures progress by reference, which holds because
      // it is only called during AddPoisFromList below.
      told = [&](size_t index, size_t n) {
        return progress(static_cast<int>(index), static_cast<int>(n)) != 0;
      };
    }
    const platform::Status added =
        poi::AddPoisFromList(*file, static_cast<uint32_t>(type), static_cast<size_t>(count), names,
                             latitudes, longitudes, told);
    return added.ok() ? 1 : Failed(0, added);
  });
}

int GetGuidedTourTranslatedNameAndCountry(const char16_t* tour_path, const char16_t* language,
                                          BSTR* name, BSTR* country) {
  return Guarded(0, [&] {
    if (!tour_path || !*tour_path) return Failed(0, "no tour path (null or empty)");
    fw::CWideString found_name, found_country;
    bool name_found = false;
    const platform::Status read =
        poi::ReadGuidedTourName(poi::HostPath(WideOf(tour_path)), WideOf(language), &found_name,
                                &name_found, &found_country);
    // The name is handed out whenever the translated-name field was found, even when the country
    // lookup then fails. A caller can therefore get a name together with a 0 result.
    if (name_found && name) *name = NewBstr(found_name);
    if (!read.ok()) return Failed(0, read);
    // The country is set only when the whole read succeeded.
    if (country) *country = NewBstr(found_country);
    return 1;
  });
}

int UnCompressFileWithCRCControl(const char16_t* folder, const char16_t* file_name,
                                 BSTR* output_name) {
  // The caller's incoming BSTR seeds the output name, which UnpackDownload may replace.
  fw::CWideString name;
  if (output_name && *output_name)
    name = fw::CWideString(*output_name, static_cast<int>(SysStringLen(*output_name)));
  const int result = Guarded(poi::kUnpackCannotOpen, [&] {
    const int unpacked = poi::UnpackDownload(WideOf(folder), WideOf(file_name), &name);
    // Every result but kUnpackDone, kUnpackCopied included, leaves an error message. The result
    // code itself is still returned.
    if (unpacked != poi::kUnpackDone) {
      tarsel::SetError(
          UnpackFailure(unpacked, poi::HostPath(WideOf(folder) + WideOf(file_name)), name));
    }
    return unpacked;
  });
  // The incoming BSTR is freed and replaced with the final name on every outcome, failures
  // included.
  if (output_name) {
    SysFreeString(*output_name);
    *output_name = NewBstr(name);
  }
  return result;
}

int ConvertSaves(const char16_t* source, const char16_t* destination) {
  return Guarded(0, [&] {
    if (!source || !destination) return Failed(0, "no source or no destination (null)");
    const platform::Status converted =
        poi::ConvertSaves(poi::HostPath(WideOf(source)), poi::HostPath(WideOf(destination)));
    return converted.ok() ? 1 : Failed(0, converted);
  });
}

// folder_icon16 is converted at kIconSide. On success the caller receives the new file's path as a
// BSTR, and null on any failure.
BSTR ConvertUserPOIs(const char16_t* source, const char16_t* folder, HBITMAP folder_icon16) {
  return Guarded<BSTR>(nullptr, [&]() -> BSTR {
    if (!source || !folder) return Failed(nullptr, "no source or no folder (null)");
    const platform::Result<std::string> target =
        poi::ConvertUserPois(poi::HostPath(WideOf(source)), poi::HostPath(WideOf(folder)),
                             tarsel::IconOf(folder_icon16, poi::kIconSide), poi::LocalDate());
    return target.ok() ? NewBstr(fw::Utf8ToWide(*target)) : Failed(nullptr, target.status());
  });
}

}  // extern "C"
