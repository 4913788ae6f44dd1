/*
 * Creates user and save types in a CPoiDatabase and reads back their labels and icons. CreateType
 * adds the type row, stores icons as byte-block pool values, declares attributes in the documented
 * order while collecting one type value per attribute, then sets those values and adds the INT
 * layer naming the positions of the per-POI values. Readers find an attribute, take the type value
 * at its position, and for icons follow the pool value number to the encoded image bytes.
 */
#include "poi/types/type_store.h"

#include <ctime>

#include "icon_image.h"
#include "poi/types/tagged_text.h"

namespace poi {
namespace {

constexpr uint32_t kTypeFlags = 0x7FFFFFFF;
constexpr char kLabelNames[] = "TYPE_LABEL|USER_TYPE_LABEL";
constexpr char kIconNames[] = "TYPE_ICON|USER_TYPE_ICON|POI_ICON";
constexpr char kFolderIconName[] = "FOLDER_ICON";

std::string LabelEntryName(const std::string& code) {
  return "TYPE_LABEL@" + code + "|USER_TYPE_LABEL@" + code;
}

// Returns -1 for no icon, the same marker the icon pairs use for none; other sizes are resampled
// to a side x side square before encoding, and the result is the new pool value's number.
int32_t StoreIcon(CPoiDatabase& db, const fw::CRef<CPoiBitmap>& icon, int side) {
  if (!icon) return -1;
  fw::CRef<CPoiBitmap> sized =
      icon->width() == side && icon->height() == side ? icon : Resample(*icon, side, side);
  const std::vector<uint8_t> image = EncodeIcon(*sized);
  const CTextValue value(kValueByteBlock, std::string(image.begin(), image.end()));
  return static_cast<int32_t>(db.AddValue(value));
}

AttributeDef Definition(const std::string& name, uint32_t type_code,
                        const CPoiValue* default_value) {
  AttributeDef def;
  def.name = name;
  def.type_code = type_code;
  if (default_value) def.default_value = default_value->SerializeToBytes();
  return def;
}

// The type-level value of a column-5 attribute, or null.
fw::CRef<CPoiValue> TypeLevelValue(const CPoiDatabase& db, uint32_t t, const std::string& name) {
  const std::optional<AttributeRef> ref = db.FindAttribute(t, name);
  // Descriptive attributes have no type value, so only POI attributes are looked up; a position
  // past the stored values also gives null.
  if (!ref || ref->descriptive) return nullptr;
  std::vector<fw::CRef<CPoiValue>> values = db.TypeValues(t);
  return ref->position < values.size() ? values[ref->position] : nullptr;
}

int32_t IconValueNumber(const CPoiDatabase& db, uint32_t t, const char* attribute, int variant) {
  const fw::CRef<CPoiValue> list = TypeLevelValue(db, t, attribute);
  if (!list || list->TypeCode() != kValueOptionalPair) return -1;
  const auto* pair = static_cast<const CPairValue*>(list.get());
  // A pair whose marker is not 0 counts as no icon.
  if (pair->marker() != 0) return -1;
  return variant == 0 ? pair->first() : pair->second();
}

fw::CRef<CPoiBitmap> ReadIcon(const CPoiDatabase& db, uint32_t t, const char* attribute,
                              int variant) {
  const std::vector<uint8_t> bytes = StoredIconBytes(db, t, attribute, variant);
  if (bytes.empty()) return nullptr;
  return DecodeIcon(bytes.data(), bytes.size());
}

}  // namespace

LayerDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; localtime_r is the POSIX
  // reentrant form.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

uint32_t CreateType(CPoiDatabase& db, const TypeSpec& spec, const LayerDate& date) {
  const uint32_t t =
      db.AddType(spec.kind, spec.internal_name, spec.entity_name, spec.languages, kTypeFlags);
  const int32_t icon = StoreIcon(db, spec.icon, kIconSide);
  const int32_t large_icon = StoreIcon(db, spec.large_icon, kLargeIconSide);
  const int32_t folder_icon = StoreIcon(db, spec.folder_icon, kIconSide);
  const fw::CRef<CPoiValue> icons = new CPairValue(kValueOptionalPair, icon, large_icon);
  const fw::CRef<CPoiValue> folder = new CPairValue(kValueOptionalPair, folder_icon, -1);
  const CTextValue null_text(kValueUtf8Text);
  const CTextValue null_date(kValueNarrowText);

  db.AddDescriptiveAttribute(t, Definition(kLabelNames, kValueUtf8Text, nullptr));
  std::vector<fw::CRef<CPoiValue>> values;
  // Appending {int} lets an untagged label serve as the INT text: "Hotel" becomes "Hotel{int}" and
  // the case-insensitive search gives "Hotel". "Hotel{ENG}|Hôtel{FRA}" gives "Hôtel", since the
  // tag joins the last part; a code found in no part gets an empty text.
  fw::CWideString tagged = spec.label;
  tagged += u"{int}";
  for (const std::string& code : spec.languages) {
    db.AddPoiAttribute(t, Definition(LabelEntryName(code), kValueUtf8Text, &null_text));
    const std::optional<fw::CWideString> part =
        TaggedPart(tagged, fw::Utf8ToWide(code), kBraceTagsAnyCase);
    values.push_back(part ? fw::CRef<CPoiValue>(CTextValue::FromWide(*part))
                          : new CTextValue(kValueUtf8Text));
  }
  db.AddPoiAttribute(t, Definition(kIconNames, kValueOptionalPair, icons.get()));
  db.AddPoiAttribute(t, Definition(kFolderIconName, kValueOptionalPair, folder.get()));
  values.push_back(icons);
  values.push_back(folder);
  std::vector<uint32_t> stored;
  for (const char* name : kPoiValueNames) {
    const bool date_value = std::string(name) == "POI_DATE";
    // stored holds the index each POI value takes in values, which the INT layer receives; with
    // one language, after the label and the two icon pairs, these are 3..7. Only POI_DATE is 8-bit
    // text.
    stored.push_back(static_cast<uint32_t>(values.size()));
    db.AddPoiAttribute(t, Definition(name, date_value ? kValueNarrowText : kValueUtf8Text,
                                     date_value ? &null_date : &null_text));
    values.push_back(date_value ? new CTextValue(kValueNarrowText)
                                : new CTextValue(kValueUtf8Text));
  }
  db.SetTypeValues(t, values);
  db.AddLayer(t, "INT", date.year, date.month, date.day, 0, stored);
  return t;
}

fw::CWideString StoredLabel(const CPoiDatabase& db, uint32_t t, const std::string& code) {
  // How TYPE_LABEL is found picks the layout: as a descriptive attribute the text sits in the
  // per-code attribute, otherwise in one TYPE_LABEL value for every code.
  const std::optional<AttributeRef> label = db.FindAttribute(t, "TYPE_LABEL");
  if (!label) return {};
  const fw::CRef<CPoiValue> value =
      TypeLevelValue(db, t, label->descriptive ? "TYPE_LABEL@" + code : "TYPE_LABEL");
  return value && value->IsText() ? value->AsWide() : fw::CWideString();
}

fw::CWideString TypeLabel(const CPoiDatabase& db, uint32_t t, const fw::CWideString& code) {
  fw::CWideString upper = code;
  upper.ToUpper();
  // For these codes the ENG label holds every language as [code] parts: ENG
  // "Hotel[ENG]#Hotel-PT[PRT]" and code prt give "Hotel-PT", while a code with no part gets the
  // whole ENG text.
  for (const char16_t* multilingual : {u"PRT", u"CZE", u"POL", u"ENG"}) {
    if (upper == fw::CWideString(multilingual)) {
      const fw::CWideString english = StoredLabel(db, t, "ENG");
      return TaggedPart(english, upper, kBracketTags).value_or(english);
    }
  }
  return StoredLabel(db, t, fw::WideToUtf8(upper));
}

std::vector<uint8_t> StoredIconBytes(const CPoiDatabase& db, uint32_t t, const char* attribute,
                                     int variant) {
  const int32_t number = IconValueNumber(db, t, attribute, variant);
  if (number < 0) return {};
  const fw::CRef<CPoiValue> image = db.Value(static_cast<uint32_t>(number));
  // Anything but a non-null byte block at that number counts as no icon.
  if (!image || image->TypeCode() != kValueByteBlock || image->IsNull()) return {};
  const std::string& bytes = static_cast<const CTextValue*>(image.get())->bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

fw::CRef<CPoiBitmap> TypeIcon(const CPoiDatabase& db, uint32_t t, int variant) {
  return ReadIcon(db, t, "TYPE_ICON", variant);
}

fw::CRef<CPoiBitmap> FolderIcon(const CPoiDatabase& db, uint32_t t) {
  return ReadIcon(db, t, kFolderIconName, 0);
}

}  // namespace poi

namespace poi {

// The date becomes 8-bit text and the other four UTF-8, the kinds CreateType declares for these
// attributes.
std::vector<fw::CRef<CPoiValue>> PoiValuesOf(const PoiTexts& texts) {
  return {CTextValue::FromWide(texts.name), CTextValue::FromWide(texts.comment),
          CTextValue::FromWide(texts.street), CTextValue::FromWide(texts.city),
          CTextValue::Narrow(texts.date)};
}

}  // namespace poi
