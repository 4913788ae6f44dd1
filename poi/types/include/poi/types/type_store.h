// Types as the desktop tools make them: save types and user types, their
// labels per language code and their icons, over the tables of CPoiDatabase.
//
// A type made here has the descriptive attribute TYPE_LABEL|USER_TYPE_LABEL
// and, as POI attributes (values in this order in its type value record):
//
//   TYPE_LABEL@C|USER_TYPE_LABEL@C   UTF-8 text, one per language code C
//   TYPE_ICON|USER_TYPE_ICON|POI_ICON  optional pair: pool values of the
//                                      16x16 and 23x23 icons (-1: none)
//   FOLDER_ICON                        optional pair: 16x16 icon, -1
//   POI_NAME, POI_COMMENT, POI_STREET, POI_CITY   UTF-8 text, stored per POI
//   POI_DATE                           8-bit text, stored per POI
//
// and one layer "INT" dated the day it was made. Functions raise CStorageError
// as CPoiDatabase does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "poi/database/poi_database.h"
#include "poi/types/poi_bitmap.h"

namespace poi {

inline constexpr uint32_t kSaveTypeKind = 0;
inline constexpr uint32_t kUserTypeKind = 1;
inline constexpr char kSaveTypeEntity[] = "APPLICATION_PRESETS";
inline constexpr char kUserTypeEntity[] = "USER";
inline constexpr int kIconSide = 16;
inline constexpr int kLargeIconSide = 23;

// The attributes every POI of a type made here carries, in stored order.
inline constexpr const char* kPoiValueNames[5] = {"POI_NAME", "POI_COMMENT", "POI_STREET",
                                                  "POI_CITY", "POI_DATE"};

struct LayerDate {
  int32_t year = 0, month = 0, day = 0;
};
// Today in the host's local time.
LayerDate LocalDate();

struct TypeSpec {
  uint32_t kind = kUserTypeKind;
  std::string entity_name = kUserTypeEntity;
  std::string internal_name;  // bytes, see internal_name.h
  // The label as the caller gives it: the text for each language code is its
  // part tagged with that code in braces once "{int}" is appended.
  fw::CWideString label;
  fw::CRef<CPoiBitmap> icon, large_icon, folder_icon;  // null: none
  std::vector<std::string> languages = {"INT"};
};

// Appends a type (rows, attributes, values, layer and POI table) and returns
// its number. Icons of another size than 16x16 (23x23) are resampled.
uint32_t CreateType(CPoiDatabase& db, const TypeSpec& spec, const LayerDate& date);

// The label kept for a language code (exact, upper-case), empty when none.
fw::CWideString StoredLabel(const CPoiDatabase& db, uint32_t t, const std::string& code);

// The label for a language code as the exported interface reads it: for PRT,
// CZE, POL and ENG the part of the ENG label tagged [code] (the whole ENG
// label when none is), for any other code the label kept for it.
fw::CWideString TypeLabel(const CPoiDatabase& db, uint32_t t, const fw::CWideString& code);

// Variant 0 (16x16) or 1 (23x23) of TYPE_ICON; null when there is none.
fw::CRef<CPoiBitmap> TypeIcon(const CPoiDatabase& db, uint32_t t, int variant);
fw::CRef<CPoiBitmap> FolderIcon(const CPoiDatabase& db, uint32_t t);

// The stored image bytes of an icon (for tools and tests); empty when none.
std::vector<uint8_t> StoredIconBytes(const CPoiDatabase& db, uint32_t t, const char* attribute,
                                     int variant);

}  // namespace poi

namespace poi {

// The five texts a POI of a type made here carries.
struct PoiTexts {
  fw::CWideString name, comment, street, city, date;
};
// The values AddPoi takes for a type made here (the date in code page 1252).
std::vector<fw::CRef<CPoiValue>> PoiValuesOf(const PoiTexts& texts);

}  // namespace poi
