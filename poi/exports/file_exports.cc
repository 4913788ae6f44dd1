// The handle family: opening, describing, types and POIs.
#include <cstring>
#include <optional>

#include "export_support.h"
#include "poi/features/gzip_download.h"
#include "poi/tables/coordinates.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"

using poi::CPoiDatabase;
using tarsel::Failed;
using tarsel::Guarded;
using tarsel::NewBstr;
using tarsel::WideOf;

namespace {

// Runs `body` over the database of a live handle; false, with the failure
// set, when there is none or reading failed.
template <typename F>
bool ReadFile(::CPOIFile* handle, F&& body) {
  // A dead or null handle fails here, with its message set, before the database is touched.
  poi::CPOIFile* file = tarsel::FileOf(handle);
  if (!file) return false;
  const platform::Status read = file->Read(body);
  // Failed sets the message from the status and yields false, so a failed read returns false with
  // its reason.
  return read.ok() || Failed(false, read);
}

// True when `type` names one of the types of `db`; else false, with the
// failure set.
bool ValidType(const CPoiDatabase& db, int type) {
  // Negative numbers are rejected before the cast, so -1 cannot turn into a huge unsigned index;
  // for -1 in a two-type file the message is "no type -1 (the file has 2 types)".
  if (type >= 0 && static_cast<uint32_t>(type) < db.TypeCount()) return true;
  return Failed(false, tarsel::NoType(type, db.TypeCount()));
}

// A null text gives "" in quotes, since WideOf makes null empty.
std::string Quoted(const char16_t* text) { return "\"" + fw::WideToUtf8(WideOf(text)) + "\""; }

// True when the handle is live and `type` names one of its types.
bool HasType(::CPOIFile* handle, int type) {
  bool valid = false;
  // `valid` stays false when the handle is dead or the read fails, as well as for an unknown type.
  ReadFile(handle, [&](CPoiDatabase& db) { valid = ValidType(db, type); });
  return valid;
}

// The layer that describes the file; none, with the failure set, when the
// file has no type or type 0 no layer.
std::optional<uint32_t> FirstLayerOfType0(const CPoiDatabase& db) {
  if (db.TypeCount() == 0) return Failed(std::nullopt, "the file has no type, so no description");
  const std::vector<uint32_t> layers = db.TypeLayers(0);
  if (layers.empty())
    return Failed(std::nullopt, "type 0 has no layer, so the file has no description");
  return layers[0];
}

// Reads a text of a live handle's database; null when `read` gives nothing.
template <typename F>
BSTR ReadText(::CPOIFile* handle, F&& read) {
  return Guarded<BSTR>(nullptr, [&]() -> BSTR {
    std::optional<fw::CWideString> text;
    // A null BSTR comes back with the failure set either by ReadFile or by whichever check inside
    // `read` returned nothing.
    if (!ReadFile(handle, [&](CPoiDatabase& db) { text = read(db); })) return nullptr;
    // NewBstr itself yields null with a failure set when memory runs out.
    return text ? NewBstr(*text) : nullptr;
  });
}

BSTR LayerText(::CPOIFile* handle, bool copyright) {
  return ReadText(handle, [&](CPoiDatabase& db) -> std::optional<fw::CWideString> {
    const std::optional<uint32_t> layer = FirstLayerOfType0(db);
    if (!layer) return std::nullopt;
    return fw::Utf8ToWide(db.LayerText(*layer, copyright));
  });
}

int CreateType(::CPOIFile* handle, uint32_t kind, const char* entity, const char16_t* part1,
               const char16_t* part2, const char16_t* label, HBITMAP icon16, HBITMAP icon23,
               HBITMAP folder16) {
  // -1 is the failure value, because 0 is a valid type number.
  return Guarded(-1, [&] {
    poi::CPOIFile* file = tarsel::FileOf(handle);
    if (!file) return -1;
    poi::TypeSpec spec;
    spec.kind = kind;
    spec.entity_name = entity;
    spec.internal_name = poi::ComposeInternalName(WideOf(part1), WideOf(part2));
    spec.label = WideOf(label);
    // A null or unknown bitmap gives a null icon here, with no failure set.
    spec.icon = tarsel::IconOf(icon16, poi::kIconSide);
    spec.large_icon = tarsel::IconOf(icon23, poi::kLargeIconSide);
    spec.folder_icon = tarsel::IconOf(folder16, poi::kIconSide);
    int type = -1;
    const platform::Result<bool> made = file->Change([&](CPoiDatabase& db) {
      // The number comes from inside the change, but it is returned only when the change as a
      // whole succeeded.
      type = static_cast<int>(poi::CreateType(db, spec, poi::LocalDate()));
      return true;
    });
    // A change that did not reach the file made no type.
    return made.ok() ? type : Failed(-1, made.status());
  });
}

HBITMAP ReadIcon(::CPOIFile* handle, int type, bool folder) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    fw::CRef<poi::CPoiBitmap> icon;
    bool valid = false;
    // Validation and the icon lookup happen inside one read, so the type checked is the type read.
    ReadFile(handle, [&](CPoiDatabase& db) {
      valid = ValidType(db, type);
      if (valid) icon = folder ? poi::FolderIcon(db, type) : poi::TypeIcon(db, type, 0);
    });
    // Tells a missing icon apart from an invalid type; for an invalid type the failure is already
    // set by ValidType or ReadFile.
    if (valid && !icon) {
      return Failed(nullptr, "type " + std::to_string(type) +
                                 (folder ? " has no folder icon" : " has no icon"));
    }
    return icon ? tarsel::NewBitmap(*icon) : nullptr;
  });
}

void Put(BSTR* out, const fw::CWideString& text) {
  // A null output pointer is skipped, so callers can ask for only some texts.
  if (out) *out = NewBstr(text);
}

char16_t* TaskText(const fw::CWideString& text) {
  // Length + 1 units, so the copy includes the terminating unit; `text.Text()` must therefore end
  // in one.
  auto* out =
      static_cast<char16_t*>(tarsel::TaskAlloc((static_cast<size_t>(text.Length()) + 1) * 2));
  // Throwing lets the surrounding code free what has been built so far, or lets Guarded report it.
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.Text(), (static_cast<size_t>(text.Length()) + 1) * 2);
  return out;
}

using OpenFunction = platform::Result<fw::CRef<poi::CPOIFile>> (*)(const std::string& path);

CPOIFile* NewHandle(const char16_t* path, OpenFunction open) {
  return Guarded<CPOIFile*>(nullptr, [&]() -> CPOIFile* {
    // An empty path is refused as well as null.
    if (!path || !*path) return Failed(nullptr, "no path (null or empty)");
    // The library opens the host form of the path, while the handle keeps the text exactly as the
    // caller gave it.
    platform::Result<fw::CRef<poi::CPOIFile>> file = open(poi::HostPath(WideOf(path)));
    if (!file.ok()) return Failed(nullptr, file.status());
    auto* handle = new CPOIFile{*file, WideOf(path)};
    // Only handles registered here pass FileOf, so every later call can reject one that was
    // closed.
    tarsel::LiveFiles().Add(handle);
    return handle;
  });
}

}  // namespace

extern "C" {

CPOIFile* CPOIFile_Open(const char16_t* path) { return NewHandle(path, &poi::CPOIFile::Open); }

CPOIFile* CPOIFile_Create(const char16_t* path) { return NewHandle(path, &poi::CPOIFile::Create); }

void CPOIFile_Close(CPOIFile* file) {
  Guarded(0, [&] {
    // Remove must also succeed, so that two racing closes cannot both delete the handle.
    if (!tarsel::FileOf(file) || !tarsel::LiveFiles().Remove(file)) return 0;
    // A close that failed leaves its journal, which takes the file back at
    // the next open; TarselLastError() tells.
    const platform::Status closed = file->file->Close();
    // The handle is deleted and unregistered even when closing failed; the caller learns of the
    // failure only through TarselLastError().
    delete file;
    return closed.ok() ? 0 : Failed(0, closed);
  });
}

BSTR CPOIFile_GetFilePath(CPOIFile* file) {
  return Guarded<BSTR>(nullptr, [&]() -> BSTR {
    // Returns the caller's own path text, not the host path the file was opened with.
    return tarsel::FileOf(file) ? NewBstr(file->given_path) : nullptr;
  });
}

BSTR CPOIFile_GetCountry(CPOIFile* file) {
  return ReadText(file, [](CPoiDatabase& db) -> std::optional<fw::CWideString> {
    const std::optional<uint32_t> layer = FirstLayerOfType0(db);
    if (!layer) return std::nullopt;
    return fw::Utf8ToWide(db.Layer(*layer).name);
  });
}

int CPOIFile_GetTimeStamp(CPOIFile* file, uint16_t* year, uint16_t* month, uint16_t* day) {
  return Guarded(0, [&] {
    std::optional<poi::LayerInfo> info;
    ReadFile(file, [&](CPoiDatabase& db) {
      if (const std::optional<uint32_t> layer = FirstLayerOfType0(db)) info = db.Layer(*layer);
    });
    // No layer, a dead handle or a failed read all give 0, with the reason set, and leave the
    // outputs unchanged.
    if (!info) return 0;
    // The layer's date fields are narrowed to 16 bits.
    if (year) *year = static_cast<uint16_t>(info->year);
    if (month) *month = static_cast<uint16_t>(info->month);
    if (day) *day = static_cast<uint16_t>(info->day);
    return 1;
  });
}

BSTR CPOIFile_GetVintage(CPOIFile* file) { return LayerText(file, false); }

BSTR CPOIFile_GetCopyright(CPOIFile* file) { return LayerText(file, true); }

int CPOIFile_GetTypeCount(CPOIFile* file) {
  return Guarded(0, [&] {
    int count = 0;
    ReadFile(file, [&](CPoiDatabase& db) { count = static_cast<int>(db.TypeCount()); });
    // A dead handle also gives 0, as an empty file would; TarselLastError() tells the two apart.
    return count;
  });
}

BSTR CPOIFile_GetTypeInternalName(CPOIFile* file, int type) {
  return ReadText(file, [&](CPoiDatabase& db) -> std::optional<fw::CWideString> {
    if (!ValidType(db, type)) return std::nullopt;
    return poi::WidenBytes(db.TypeInternalName(type));
  });
}

BSTR CPOIFile_GetTypeEntityName(CPOIFile* file, int type) {
  return ReadText(file, [&](CPoiDatabase& db) -> std::optional<fw::CWideString> {
    if (!ValidType(db, type)) return std::nullopt;
    return poi::WidenBytes(db.TypeEntityName(type));
  });
}

BSTR CPOIFile_GetTypeName(CPOIFile* file, int type, const char16_t* language) {
  return ReadText(file, [&](CPoiDatabase& db) -> std::optional<fw::CWideString> {
    if (!ValidType(db, type)) return std::nullopt;
    // A null language is treated as empty.
    return poi::TypeLabel(db, type, WideOf(language));
  });
}

HBITMAP CPOIFile_GetTypeIcon(CPOIFile* file, int type) { return ReadIcon(file, type, false); }

HBITMAP CPOIFile_GetFolderIcon(CPOIFile* file, int type) { return ReadIcon(file, type, true); }

int CPOIFile_CreateSaveType(CPOIFile* file, const char16_t* part1, const char16_t* part2,
                            const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                            HBITMAP folder_icon16) {
  return CreateType(file, poi::kSaveTypeKind, poi::kSaveTypeEntity, part1, part2, label, icon16,
                    icon23, folder_icon16);
}

int CPOIFile_CreateUserType(CPOIFile* file, const char16_t* part1, const char16_t* part2,
                            const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                            HBITMAP folder_icon16) {
  return CreateType(file, poi::kUserTypeKind, poi::kUserTypeEntity, part1, part2, label, icon16,
                    icon23, folder_icon16);
}

int CPOIFile_ModifyType(CPOIFile* file, int type, const char16_t* part1, const char16_t* part2,
                        const char16_t* label, HBITMAP icon16, HBITMAP icon23,
                        HBITMAP folder_icon16) {
  return Guarded(0, [&] {
    // Checks the handle and the type in a read of their own, before the rebuild starts.
    if (!HasType(file, type)) return 0;
    poi::TypeOverride change;
    change.type = static_cast<uint32_t>(type);
    // Only parts given as non-null are set, so null keeps the current value.
    if (part1) change.part1 = WideOf(part1);
    if (part2) change.part2 = WideOf(part2);
    if (label) change.label = WideOf(label);
    // A null bitmap handle gives a null icon here.
    change.icon = tarsel::IconOf(icon16, poi::kIconSide);
    change.large_icon = tarsel::IconOf(icon23, poi::kLargeIconSide);
    change.folder_icon = tarsel::IconOf(folder_icon16, poi::kIconSide);
    const platform::Status rebuilt = tarsel::FileOf(file)->Rebuild(change, poi::LocalDate());
    return rebuilt.ok() ? 1 : Failed(0, rebuilt);
  });
}

int DecodeInternalName(const char16_t* internal_name, BSTR* part1, BSTR* part2) {
  return Guarded(0, [&] {
    fw::CWideString first, second;
    // The UTF-16 text is narrowed to bytes before splitting; for example "Favourites!\"%&Shops"
    // splits into "Favourites" and "Shops".
    if (!poi::SplitInternalName(poi::NarrowToBytes(WideOf(internal_name)), &first, &second)) {
      return Failed(0,
                    "the internal name " + Quoted(internal_name) + " holds no separator (!\"%&)");
    }
    Put(part1, first);
    Put(part2, second);
    return 1;
  });
}

int CPOIFile_CountPOIs(CPOIFile* file, int type) {
  return Guarded(0, [&] {
    uint64_t count = 0;
    ReadFile(file, [&](CPoiDatabase& db) {
      // The world box takes in every POI of the type; an invalid type leaves the count at 0, with
      // the failure set.
      if (ValidType(db, type)) count = db.CountPois(type, poi::kWorldBox);
    });
    return static_cast<int>(count);
  });
}

int CPOIFile_GetPOINamesAndComments(CPOIFile* file, int type, TarselNameAndComment** names) {
  return Guarded(0, [&] {
    std::vector<std::pair<fw::CWideString, fw::CWideString>> found;
    const bool read = ReadFile(file, [&](CPoiDatabase& db) {
      if (!ValidType(db, type)) return;
      db.EnumeratePois(
          type, poi::kWorldBox, {"POI_NAME", "POI_COMMENT"}, [&](const poi::PoiVisit& v) {
            // A missing name or comment becomes an empty text, so each entry has both.
            found.emplace_back(v.values[0] ? v.values[0]->AsWide() : fw::CWideString(),
                               v.values[1] ? v.values[1]->AsWide() : fw::CWideString());
            return true;
          });
    });
    // A type with no POIs returns 0 without setting any failure.
    if (!read || found.empty()) return 0;
    // With `names` null, only the count is returned.
    if (names) {
      auto* array = static_cast<TarselNameAndComment*>(
          tarsel::TaskAlloc(found.size() * sizeof(TarselNameAndComment)));
      if (!array) throw std::bad_alloc();
      // Zeroing first means the cleanup below can free every slot: those not reached yet are null,
      // and CoTaskMemFree passes null to free.
      std::memset(array, 0, found.size() * sizeof(TarselNameAndComment));
      try {
        for (size_t i = 0; i < found.size(); ++i) {
          array[i].name = TaskText(found[i].first);
          array[i].comment = TaskText(found[i].second);
        }
      } catch (...) {
        for (size_t i = 0; i < found.size(); ++i) {
          CoTaskMemFree(array[i].name);
          CoTaskMemFree(array[i].comment);
        }
        CoTaskMemFree(array);
        return 0;
      }
      *names = array;
    }
    // The caller owns the array and every text in it, and frees each with CoTaskMemFree.
    return static_cast<int>(found.size());
  });
}

int CPOIFile_GetPOIData(CPOIFile* file, int type, const char16_t* name, double* latitude,
                        double* longitude, BSTR* comment, BSTR* street, BSTR* city, BSTR* date) {
  // The result is kept outside Guarded so that the outputs below are reset even after an
  // exception.
  const int found = Guarded(0, [&] {
    const fw::CWideString wanted = WideOf(name);
    std::optional<poi::PoiVisit> match;
    bool valid = false;
    const bool read = ReadFile(file, [&](CPoiDatabase& db) {
      valid = ValidType(db, type);
      if (!valid) return;
      db.EnumeratePois(
          type, poi::kWorldBox, {"POI_NAME", "POI_COMMENT", "POI_STREET", "POI_CITY", "POI_DATE"},
          [&](const poi::PoiVisit& v) {
            // Only a text value equal to the name counts; returning false once a match is found
            // stops the walk at the first POI with that name.
            if (v.values[0] && v.values[0]->IsText() && v.values[0]->AsWide() == wanted) match = v;
            return !match;
          });
    });
    // Not found is reported only when the read worked and the type was valid; the other cases have
    // their failure set already.
    if (read && valid && !match) {
      return Failed(0, "no POI named " + Quoted(name) + " in type " + std::to_string(type));
    }
    if (!match) return 0;
    // The POI's y holds latitude and x holds longitude.
    if (latitude) *latitude = poi::UnitsToDegrees(match->y);
    if (longitude) *longitude = poi::UnitsToDegrees(match->x);
    BSTR* outs[4] = {comment, street, city, date};
    for (int i = 0; i < 4; ++i) {
      // Values 1 to 4 are the comment, street, city and date, in the order they were asked for,
      // and go to the matching outputs.
      const fw::CRef<poi::CPoiValue>& v = match->values[i + 1];
      Put(outs[i], v && v->IsText() ? v->AsWide() : fw::CWideString());
    }
    return 1;
  });
  // On any failure, the outputs hold zeros and new empty BSTRs, so a caller can free all four the
  // same way whatever the result.
  if (!found) {
    if (latitude) *latitude = 0;
    if (longitude) *longitude = 0;
    for (BSTR* out : {comment, street, city, date}) Put(out, fw::CWideString());
  }
  return found;
}

int CPOIFile_AddPOI(CPOIFile* file, int type, const char16_t* name, double latitude,
                    double longitude, const char16_t* comment, const char16_t* street,
                    const char16_t* city, const char16_t* date) {
  return Guarded(0, [&] {
    int32_t x, y;
    // Coordinates are checked before the handle, so a bad position fails even on a dead handle.
    if (!poi::DegreesToUnits(longitude, &x) || !poi::DegreesToUnits(latitude, &y)) {
      return Failed(0, "latitude " + std::to_string(latitude) + ", longitude " +
                           std::to_string(longitude) + " is not a place on the earth");
    }
    if (!HasType(file, type)) return 0;
    // The order (name, comment, street, city, date) is the order that CPOIFile_GetPOIData reads
    // back.
    const std::vector<fw::CRef<poi::CPoiValue>> values = poi::PoiValuesOf(
        {WideOf(name), WideOf(comment), WideOf(street), WideOf(city), WideOf(date)});
    const platform::Result<bool> added = tarsel::FileOf(file)->Change(
        [&](CPoiDatabase& db) { return db.AddPoi(type, x, y, values); });
    if (!added.ok()) return Failed(0, added.status());
    // The change can succeed while AddPoi returns false; that case is reported separately.
    if (!*added) {
      return Failed(0, "type " + std::to_string(type) + " cannot take a POI at latitude " +
                           std::to_string(latitude) + ", longitude " + std::to_string(longitude) +
                           " (outside the world, or a type without a layer)");
    }
    return 1;
  });
}

int CPOIFile_RemovePOI(CPOIFile* file, int type, const char16_t* name) {
  return Guarded(0, [&] {
    if (!HasType(file, type)) return 0;
    const fw::CWideString wanted = WideOf(name);
    const platform::Result<bool> removed = tarsel::FileOf(file)->Change(
        [&](CPoiDatabase& db) { return db.RemovePoiByName(type, wanted); });
    if (!removed.ok()) return Failed(0, removed.status());
    if (!*removed)
      return Failed(0, "no POI named " + Quoted(name) + " in type " + std::to_string(type));
    return 1;
  });
}

}  // extern "C"
