// The schema of the POI database: creating and opening it, and its types,
// attributes, values and layer rows.
#include "poi/database/poi_database.h"

#include <algorithm>

#include "database_rows.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

using namespace rows;

// Create writes this size into the header at offset 8, and both Create and Open read or write the
// whole header at once.
constexpr uint32_t kHeaderSize = 68;

// Each spec gives, in column order, whether the column is variable and its element width,
// following the table layouts in poi_database.h.
const std::vector<ColumnSpec> kTypeColumns = {{false, 4}, {true, 1},  {true, 1},
                                              {false, 4}, {true, 4},  {true, 4},
                                              {true, 3},  {false, 4}, {true, 4}};
// Only eight columns; the ninth field of files not named *.ppi is passed separately as an extra
// field count to Create and Open.
const std::vector<ColumnSpec> kLayerColumns = {{true, 1},  {false, 12}, {false, 1}, {false, 4},
                                               {false, 8}, {false, 4},  {false, 8}, {false, 16}};
const std::vector<ColumnSpec> kAttributeColumns = {{true, 1},  {true, 1},  {true, 1},
                                                   {false, 4}, {true, 1},  {true, 1},
                                                   {false, 4}, {false, 4}, {true, 4}};
const std::vector<ColumnSpec> kChoiceColumns = {{false, 1}, {true, 4}};
const std::vector<ColumnSpec> kTypeValueColumns = {{false, 8}, {false, 4}};
const std::vector<ColumnSpec> kValuePoolColumns = {{false, 4}, {false, 4}, {false, 8}};

// Takes the text after the last '.', '/' or '\\', so "dir.ppi/file" has no extension; lowercase
// ASCII is uppercased, so "a.Ppi" matches.
bool HasPpiExtension(const std::string& file_name) {
  const size_t dot = file_name.find_last_of("./\\");
  if (dot == std::string::npos || file_name[dot] != '.') return false;
  std::string ext = file_name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == "PPI";
}

// Splits `names` at '|' and compares each whole alternative: for "TYPE_LABEL|USER_TYPE_LABEL" and
// "USER_TYPE_LABEL" the first segment fails, start moves to 11, and the rest matches.
bool NameMatches(const std::string& names, const std::string& wanted) {
  size_t start = 0;
  for (;;) {
    const size_t bar = names.find('|', start);
    const size_t end = bar == std::string::npos ? names.size() : bar;
    // Compares the whole segment with the whole of `wanted`, so a prefix such as "TYPE" does not
    // match "TYPE_LABEL".
    if (names.compare(start, end - start, wanted) == 0) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

}  // namespace

CPoiDatabase::~CPoiDatabase() = default;

std::unique_ptr<CPoiDatabase> CPoiDatabase::Create(fw::CRef<CObjectStore> store,
                                                   const std::string& file_name) {
  std::unique_ptr<CPoiDatabase> db(new CPoiDatabase());
  CObjectStore* s = store.get();
  db->store_ = std::move(store);
  db->header_ = s->Allocate(kHeaderSize);
  db->types_ = CColumnTable::Create(s, kTypeColumns);
  db->layers_ = CColumnTable::Create(s, kLayerColumns, HasPpiExtension(file_name) ? 0 : 1);
  db->attributes_ = CColumnTable::Create(s, kAttributeColumns);
  db->choices_ = CColumnTable::Create(s, kChoiceColumns);
  db->type_values_ = CColumnTable::Create(s, kTypeValueColumns);
  db->value_pool_ = CColumnTable::Create(s, kValuePoolColumns);
  uint8_t header[kHeaderSize];
  // Bytes 0-7 receive the header's own address and 8-11 its size; the six table addresses fill
  // 12-59, leaving 60-67 as the unused 0xFF bytes.
  std::fill(std::begin(header), std::end(header), 0xFF);
  db->header_.Store(header);
  StoreU32(header + 8, kHeaderSize);
  const CColumnTable* tables[] = {&db->types_,   &db->layers_,      &db->attributes_,
                                  &db->choices_, &db->type_values_, &db->value_pool_};
  // Table i lands at 12 + 8i: types at 12, layers at 20, up to the value pool at 52, the offsets
  // Open reads back.
  for (int i = 0; i < 6; ++i) tables[i]->address().Store(header + 12 + 8 * i);
  s->Write(db->header_, kHeaderSize, header);
  // The user root is set only after the header is fully written, so a reader that finds a root
  // also finds complete table addresses.
  s->SetUserRoot(db->header_);
  return db;
}

std::unique_ptr<CPoiDatabase> CPoiDatabase::Open(fw::CRef<CObjectStore> store,
                                                 const std::string& file_name) {
  std::unique_ptr<CPoiDatabase> db(new CPoiDatabase());
  CObjectStore* s = store.get();
  db->store_ = std::move(store);
  db->header_ = s->user_root();
  // A store whose user root was never set, for example a container created without a database, is
  // refused here.
  if (db->header_.IsNull()) RaiseDataError(s->streams().path() + ": no database in the file");
  uint8_t header[kHeaderSize];
  s->Read(db->header_, kHeaderSize, header);
  db->types_ = CColumnTable::Open(s, Address::Load(header + 12), kTypeColumns);
  db->layers_ = CColumnTable::Open(s, Address::Load(header + 20), kLayerColumns,
                                   HasPpiExtension(file_name) ? 0 : 1);
  db->attributes_ = CColumnTable::Open(s, Address::Load(header + 28), kAttributeColumns);
  db->choices_ = CColumnTable::Open(s, Address::Load(header + 36), kChoiceColumns);
  db->type_values_ = CColumnTable::Open(s, Address::Load(header + 44), kTypeValueColumns);
  db->value_pool_ = CColumnTable::Open(s, Address::Load(header + 52), kValuePoolColumns);
  // The text store opens only for non-.ppi files whose ninth layer field is set; Create leaves it
  // null, so new files report no text store.
  if (!HasPpiExtension(file_name) && !db->layers_.Extra(0).IsNull()) {
    db->text_store_ = CLayerTextStore::Open(s, db->layers_.Extra(0));
  }
  // Builds the attribute map from the loaded lists, and raises when a type names an attribute
  // number past the attribute table.
  db->RebuildAttributeMap();
  return db;
}

// Raises instead of returning false, and returns t so callers can check inline, as the accessors
// in the header do.
uint32_t CPoiDatabase::CheckType(uint32_t t) const {
  if (t >= TypeCount()) RaiseDataError("no type " + std::to_string(t));
  return t;
}

std::vector<std::string> CPoiDatabase::TypeLanguages(uint32_t t) const {
  const std::string codes = types_.Var(6).ReadText(CheckType(t));
  std::vector<std::string> out;
  // Splits into 3-byte codes; a trailing partial code is dropped, so 7 bytes give 2 codes.
  for (size_t i = 0; i + 3 <= codes.size(); i += 3) out.push_back(codes.substr(i, 3));
  return out;
}

uint32_t CPoiDatabase::AddType(uint32_t kind, const std::string& internal_name,
                               const std::string& entity_name,
                               const std::vector<std::string>& languages, uint32_t flags) {
  std::string codes;
  for (const std::string& code : languages) {
    // Every code is cut or space-padded to exactly 3 bytes: "EN" becomes "EN ", "ENGL" becomes
    // "ENG".
    std::string c = code.substr(0, 3);
    c.resize(3, ' ');
    codes += c;
  }
  // The new type number is the row count before appending; every one of the nine columns receives
  // one cell so the rows stay aligned.
  const uint32_t t = TypeCount();
  AppendU32(types_, 0, kind);
  AppendText(types_, 1, internal_name);
  AppendText(types_, 2, entity_name);
  AppendU32(types_, 3, flags);
  AppendList(types_, 4, {});
  AppendList(types_, 5, {});
  AppendText(types_, 6, codes);
  // No type values yet; TypeValues reads this column as signed and returns an empty list for a
  // negative row.
  AppendU32(types_, 7, kNullWord);
  AppendList(types_, 8, {});
  RebuildAttributeMap();
  return t;
}

// Maps each attribute number to its position in its type's list plus flag bits; unlisted
// attributes keep kAttributeMapNone, and an attribute listed by two types keeps the later type's
// entry. Cached insert plans are dropped since they depend on these flags.
void CPoiDatabase::RebuildAttributeMap() {
  plans_.clear();
  attribute_map_.assign(AttributeCount(), kAttributeMapNone);
  const uint32_t choices = choices_.RowCount();
  for (uint32_t t = 0; t < TypeCount(); ++t) {
    const std::vector<uint32_t> poi = TypePoiAttributes(t);
    for (uint32_t i = 0; i < poi.size(); ++i) {
      if (poi[i] >= attribute_map_.size())
        RaiseDataError("type " + std::to_string(t) + " names a missing attribute");
      uint32_t entry = i;
      const int32_t choice = attributes_.GetI32(6, poi[i]);
      // A choice counts only when its row exists and the attribute has a non-empty default; a
      // choice_row of -1 gives neither flag.
      if (choice >= 0 && static_cast<uint32_t>(choice) < choices &&
          attributes_.Var(5).ItemLength(poi[i]) > 0) {
        entry |= kAttributeHasChoice;
        uint8_t flag;
        choices_.Fixed(0).Read(static_cast<uint32_t>(choice), 1, &flag);
        if (flag) entry |= kAttributeDimension;
      }
      attribute_map_[poi[i]] = entry;
    }
    const std::vector<uint32_t> descriptive = TypeDescriptiveAttributes(t);
    for (uint32_t k = 0; k < descriptive.size(); ++k) {
      if (descriptive[k] >= attribute_map_.size())
        RaiseDataError("type " + std::to_string(t) + " names a missing attribute");
      // Descriptive entries are the position k with bit 29 set, so positions must stay below bit
      // 29.
      attribute_map_[descriptive[k]] = k | kAttributeDescriptive;
    }
  }
}

AttributeDef CPoiDatabase::Attribute(uint32_t number) const {
  AttributeDef def;
  def.name = attributes_.Var(0).ReadText(number);
  def.second_text = attributes_.Var(1).ReadText(number);
  def.third_text = attributes_.Var(2).ReadText(number);
  def.type_code = attributes_.Fixed(3).GetU32(number);
  def.default_value = attributes_.Var(5).ReadItem(number);
  def.choice_row = attributes_.GetI32(6, number);
  return def;
}

uint32_t CPoiDatabase::AppendAttribute(const AttributeDef& def) {
  const uint32_t number = AttributeCount();
  AppendText(attributes_, 0, def.name);
  AppendText(attributes_, 1, def.second_text);
  AppendText(attributes_, 2, def.third_text);
  AppendU32(attributes_, 3, def.type_code);
  // The companion column starts empty, column 7 takes kNullWord and column 8 an empty list, so all
  // nine columns gain one cell.
  AppendText(attributes_, 4, "");
  attributes_.Var(5).AppendItem(static_cast<uint32_t>(def.default_value.size()),
                                def.default_value.data());
  // A choice_row of -1 is stored as its unsigned bit pattern; GetI32 reads it back as -1.
  AppendU32(attributes_, 6, static_cast<uint32_t>(def.choice_row));
  AppendU32(attributes_, 7, kNullWord);
  AppendList(attributes_, 8, {});
  return number;
}

uint32_t CPoiDatabase::AttachAttribute(uint32_t t, int column, const AttributeDef& def) {
  // Reading the list first lets CheckType reject an unknown t before any attribute row is
  // appended.
  std::vector<uint32_t> list = types_.GetList(column, CheckType(t));
  const uint32_t number = AppendAttribute(def);
  list.push_back(number);
  SetList(types_, column, t, list);
  // Without the rebuild, AttributeMap(number) for the new attribute would throw from vector::at.
  RebuildAttributeMap();
  return number;
}

uint32_t CPoiDatabase::AddPoiAttribute(uint32_t t, const AttributeDef& def) {
  return AttachAttribute(t, 4, def);
}

uint32_t CPoiDatabase::AddDescriptiveAttribute(uint32_t t, const AttributeDef& def) {
  return AttachAttribute(t, 5, def);
}

// POI attributes are searched first, so a name present in both lists yields the POI attribute; the
// position is the index within whichever list matched.
std::optional<AttributeRef> CPoiDatabase::FindAttribute(uint32_t t, const std::string& name) const {
  const std::vector<uint32_t> poi = TypePoiAttributes(t);
  for (uint32_t i = 0; i < poi.size(); ++i) {
    if (NameMatches(attributes_.Var(0).ReadText(poi[i]), name))
      return AttributeRef{poi[i], i, false};
  }
  const std::vector<uint32_t> descriptive = TypeDescriptiveAttributes(t);
  for (uint32_t k = 0; k < descriptive.size(); ++k) {
    if (NameMatches(attributes_.Var(0).ReadText(descriptive[k]), name)) {
      return AttributeRef{descriptive[k], k, true};
    }
  }
  return std::nullopt;
}

// Each level gets one kNullWord slot; LevelCounts takes the level count from this list's length.
// The rebuild lets a flagged choice turn attributes into dimensions.
uint32_t CPoiDatabase::AddChoice(uint8_t flag, uint32_t levels) {
  const uint32_t row = choices_.RowCount();
  choices_.Fixed(0).Append(1, &flag);
  AppendList(choices_, 1, std::vector<uint32_t>(levels, kNullWord));
  RebuildAttributeMap();
  return row;
}

// Each value gets its own fixed(1) array of serialized bytes, and its pool row holds the type
// code, a zero and that array's address; equal values added twice take two rows.
uint32_t CPoiDatabase::AddValue(const CPoiValue& value) {
  const uint32_t number = value_pool_.RowCount();
  CFixedArray bytes = CFixedArray::Create(store_.get(), 1);
  const std::vector<uint8_t> serialized = value.SerializeToBytes();
  bytes.Append(static_cast<uint32_t>(serialized.size()), serialized.data());
  AppendU32(value_pool_, 0, value.TypeCode());
  AppendU32(value_pool_, 1, 0);
  AppendAddress(value_pool_, 2, bytes.address());
  return number;
}

// Reads the whole byte array and parses it with the stored type code.
fw::CRef<CPoiValue> CPoiDatabase::Value(uint32_t number) const {
  const uint32_t code = value_pool_.Fixed(0).GetU32(number);
  const CFixedArray array =
      CFixedArray::Open(store_.get(), value_pool_.Fixed(2).GetAddress(number), 1);
  std::vector<uint8_t> bytes(array.Count());
  array.Read(0, array.Count(), bytes.data());
  return ParsePoiValue(code, bytes.data(), bytes.size());
}

// A null value is stored as an empty item. Each call appends a new type-values row and repoints
// the type to it; earlier rows stay in the table.
void CPoiDatabase::SetTypeValues(uint32_t t, const std::vector<fw::CRef<CPoiValue>>& values) {
  CheckType(t);
  CVarArray list = CVarArray::Create(store_.get(), 1);
  for (const fw::CRef<CPoiValue>& v : values) {
    const std::vector<uint8_t> bytes = v ? v->SerializeToBytes() : std::vector<uint8_t>();
    list.AppendItem(static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  const uint32_t row = type_values_.RowCount();
  AppendAddress(type_values_, 0, list.address());
  AppendU32(type_values_, 1, 0);
  types_.Fixed(7).SetU32(t, row);
}

// The result has one entry per stored item, not per attribute; an empty item or one past the
// type's POI attributes gives null, and items parse with the attribute's current type code.
std::vector<fw::CRef<CPoiValue>> CPoiDatabase::TypeValues(uint32_t t) const {
  const int32_t row = types_.GetI32(7, CheckType(t));
  std::vector<fw::CRef<CPoiValue>> out;
  if (row < 0) return out;
  const CVarArray list = CVarArray::Open(
      store_.get(), type_values_.Fixed(0).GetAddress(static_cast<uint32_t>(row)), 1);
  const std::vector<uint32_t> attributes = TypePoiAttributes(t);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const std::vector<uint8_t> bytes = list.ReadItem(i);
    if (bytes.empty() || i >= attributes.size()) {
      out.emplace_back();
    } else {
      out.push_back(ParsePoiValue(AttributeType(attributes[i]), bytes.data(), bytes.size()));
    }
  }
  return out;
}

// Dimensions follow the order of the type's POI attribute list and rely on the attribute map being
// current.
std::vector<uint32_t> CPoiDatabase::Dimensions(uint32_t t) const {
  std::vector<uint32_t> out;
  for (uint32_t a : TypePoiAttributes(t)) {
    if (attribute_map_.at(a) & kAttributeDimension) out.push_back(a);
  }
  return out;
}

// The level count is the length of the choice's value list, capped at 255 to fit a byte: 300
// levels give 255. The dimension bit is only set for an in-range choice row, so the row read here
// exists.
std::vector<uint8_t> CPoiDatabase::LevelCounts(const std::vector<uint32_t>& dimensions) const {
  std::vector<uint8_t> counts;
  for (uint32_t a : dimensions) {
    const uint32_t n = choices_.Var(1).ItemLength(static_cast<uint32_t>(attributes_.GetI32(6, a)));
    counts.push_back(static_cast<uint8_t>(std::min<uint32_t>(n, 255)));
  }
  return counts;
}

// The fixed(4) -1 field in column 3 is not read; the stamp holds year, month and day, and the box
// holds four int32 values in order.
LayerInfo CPoiDatabase::Layer(uint32_t layer) const {
  if (layer >= LayerCount()) RaiseDataError("no layer " + std::to_string(layer));
  LayerInfo info;
  info.name = layers_.Var(0).ReadText(layer);
  uint8_t stamp[12];
  layers_.Fixed(1).Read(layer, 1, stamp);
  info.year = LoadI32(stamp);
  info.month = LoadI32(stamp + 4);
  info.day = LoadI32(stamp + 8);
  layers_.Fixed(2).Read(layer, 1, &info.flag);
  info.directory = layers_.Fixed(4).GetAddress(layer);
  info.poi_count = layers_.Fixed(5).GetU32(layer);
  info.layer_wide = layers_.Fixed(6).GetAddress(layer);
  uint8_t box[16];
  layers_.Fixed(7).Read(layer, 1, box);
  info.box = {LoadI32(box), LoadI32(box + 4), LoadI32(box + 8), LoadI32(box + 12)};
  return info;
}

std::string CPoiDatabase::LayerText(uint32_t layer, bool copyright) const {
  if (!text_store_) return {};
  return text_store_->Text(2 * layer + (copyright ? 1 : 0));
}

// Only the one table kept open is flushed here.
void CPoiDatabase::Flush() {
  if (table_) table_->Flush();
}

// A read-only store skips the flush; the open table is released before the store closes.
void CPoiDatabase::Close() {
  if (!store_->read_only()) Flush();
  table_.reset();
  store_->Close();
}

// The open table is dropped without flushing, so its cached writes are lost.
void CPoiDatabase::Abandon() {
  table_.reset();
  store_->Abandon();
}

}  // namespace poi
