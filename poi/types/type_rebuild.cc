/*
 * Copies types and their POIs from one POI database into another. CarryOverSpec turns a stored
 * type into a TypeSpec, letting a TypeOverride replace name parts, label or icons. WalkRecords
 * reads each POI and coerces its five values to the stored kinds; CopyPois, ReadPois and AddPois
 * build on it. WriteRebuiltFile creates a new file, re-creates each source type with CreateType,
 * copies its POIs, and deletes the file on any failure or exception.
 */
#include "poi/types/type_rebuild.h"

#include <functional>

#include "poi/container/block_store.h"
#include "poi/container/storage_error.h"
#include "poi/types/internal_name.h"

namespace poi {
namespace {

// `value` as a value of kind `code`: a copy when it has that kind, the text
// converted when it is another text, else the null value of the kind.
fw::CRef<CPoiValue> Coerce(const fw::CRef<CPoiValue>& value, uint32_t code) {
  // A value already of the kind passes through as the same reference; null, a null value or a
  // non-text becomes an empty value of the kind, and other text is converted through UTF-16.
  if (value && value->TypeCode() == code) return value;
  if (!value || value->IsNull() || !value->IsText()) return NewPoiValue(code);
  if (code == kValueNarrowText) return CTextValue::Narrow(value->AsWide());
  return CTextValue::FromWide(value->AsWide());
}

// Walks the POIs of type t, handing each with its five values coerced to
// the kinds a type made here stores.
void WalkRecords(CPoiDatabase& db, uint32_t t, const std::function<bool(const PoiRecord&)>& each) {
  static const uint32_t kCodes[5] = {kValueUtf8Text, kValueUtf8Text, kValueUtf8Text, kValueUtf8Text,
                                     kValueNarrowText};
  // The names ask EnumeratePois for values in kPoiValueNames order, the order kCodes follows.
  const std::vector<std::string> names(std::begin(kPoiValueNames), std::end(kPoiValueNames));
  // One record is reused for every POI, so a caller that keeps it must copy it, as ReadPois does
  // with push_back.
  PoiRecord record;
  record.values.resize(5);
  db.EnumeratePois(t, kWorldBox, names, [&](const PoiVisit& v) {
    record.x = v.x;
    record.y = v.y;
    for (size_t i = 0; i < 5; ++i) record.values[i] = Coerce(v.values[i], kCodes[i]);
    return each(record);
  });
}

}  // namespace

bool CarryOverSpec(const CPoiDatabase& db, uint32_t t, const TypeOverride* change, TypeSpec* spec) {
  // An override for another type is dropped, so one change can be passed for every type of a file.
  if (change && change->type != t) change = nullptr;
  fw::CWideString part1, part2;
  const bool split = SplitInternalName(db.TypeInternalName(t), &part1, &part2);
  if (change && change->part1) part1 = *change->part1;
  if (change && change->part2) part2 = *change->part2;
  // A name without separator still works when the override gives both parts, because neither split
  // result is then used.
  if (!split && !(change && change->part1 && change->part2)) return false;
  spec->kind = db.TypeKind(t);
  spec->entity_name = db.TypeEntityName(t);
  spec->internal_name = ComposeInternalName(part1, part2);
  // Only the INT label is carried and languages is reset to INT alone, so labels kept for other
  // codes are not re-created.
  spec->label = change && change->label ? *change->label : StoredLabel(db, t, "INT");
  spec->icon = change && change->icon ? change->icon : TypeIcon(db, t, 0);
  spec->large_icon = change && change->large_icon ? change->large_icon : TypeIcon(db, t, 1);
  spec->folder_icon = change && change->folder_icon ? change->folder_icon : FolderIcon(db, t);
  spec->languages = {"INT"};
  return true;
}

bool CopyPois(CPoiDatabase& source, uint32_t from, CPoiDatabase& target, uint32_t to) {
  bool ok = true;
  WalkRecords(source, from, [&](const PoiRecord& poi) {
    ok = target.AddPoi(to, poi.x, poi.y, poi.values);
    return ok;
  });
  return ok;
}

std::vector<PoiRecord> ReadPois(CPoiDatabase& db, uint32_t t) {
  std::vector<PoiRecord> out;
  WalkRecords(db, t, [&](const PoiRecord& poi) {
    out.push_back(poi);
    return true;
  });
  return out;
}

bool AddPois(CPoiDatabase& db, uint32_t t, const std::vector<PoiRecord>& pois) {
  for (const PoiRecord& poi : pois) {
    if (!db.AddPoi(t, poi.x, poi.y, poi.values)) return false;
  }
  return true;
}

platform::Status WriteRebuiltFile(CPoiDatabase& source, const std::string& path,
                                  const std::string& final_name, const TypeOverride* change,
                                  const LayerDate& date) {
  platform::Result<fw::CRef<CBlockStore>> streams = CBlockStore::Create(path);
  if (!streams.ok()) return streams.status();
  std::unique_ptr<CPoiDatabase> target;
  // Abandons whichever object owns the streams, the database once it exists, else the block store,
  // before deleting the file.
  auto discard = [&](platform::Status why) {
    if (target) {
      target->Abandon();
    } else {
      (*streams)->Abandon();
    }
    PoiFileSystem().DeleteFile(FileSystemPath(path));
    return why;
  };
  try {
    // From here on any exception, including storage errors of either file, reaches the catch and
    // discards the new file.
    target = CPoiDatabase::Create(CObjectStore::Create(*streams), final_name);
    for (uint32_t t = 0; t < source.TypeCount(); ++t) {
      TypeSpec spec;
      if (!CarryOverSpec(source, t, change, &spec)) {
        return discard(platform::Status(
            platform::StatusCode::kInvalidArgument,
            "the internal name of type " + std::to_string(t) + " has no separator"));
      }
      const uint32_t created = CreateType(*target, spec, date);
      if (!CopyPois(source, t, *target, created)) {
        return discard(
            platform::Status(platform::StatusCode::kInvalidArgument,
                             "a POI of type " + std::to_string(t) + " could not be copied"));
      }
    }
    target->Close();
    return platform::Status();
  } catch (const std::exception& e) {
    return discard(StatusOf(e));
  }
}

}  // namespace poi
