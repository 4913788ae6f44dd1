/*
 * Keeps a POI database in an ObjectStore as six column tables: types, layers, attributes, choices,
 * type values and a value pool. These are reached through a header whose address is the store's
 * user root. attribute_map_ is derived rather than stored: it gives each attribute's position
 * within its type plus flag bits. Open rebuilds it, and so do AddType, AttachAttribute and
 * AddChoice. Each layer's directory lists PoiTable addresses, one per combination of dimension
 * levels. AddPoi and FindPoi use a cached InsertPlan naming the first layer's first table, while
 * EnumeratePois and CountPois visit tables through WalkTables. Only one PoiTable is open at a
 * time, in table_.
 */
#include "poi_database.h"

#include <algorithm>
#include <exception>
#include <span>

#include "bytes.h"
#include "storage_error.h"

namespace poi {
namespace {

constexpr uint32_t kHeaderSize = 68;
constexpr uint32_t kDirectorySize = 28;
// A level value meaning "any level" in the levels filter given to WalkTables.
constexpr uint8_t kAnyLevel = 255;
// VisitTable's batch sizes grow from 256 by a factor of four: 1024, 4096 and so on, until capped
// at 2^18 = 262144 hits.
constexpr size_t kFirstBatch = 256;
constexpr size_t kLargestBatch = size_t{1} << 18;

// The column order fixes the numbers used below. For example, types columns 4 and 5 hold attribute
// lists, 6 holds language codes, 7 holds a type-values row and 8 holds layer numbers.
const std::vector<ColumnSpec> kTypeColumns = {{false, 4}, {true, 1},  {true, 1},
                                              {false, 4}, {true, 4},  {true, 4},
                                              {true, 3},  {false, 4}, {true, 4}};
const std::vector<ColumnSpec> kLayerColumns = {{true, 1},  {false, 12}, {false, 1}, {false, 4},
                                               {false, 8}, {false, 4},  {false, 8}, {false, 16}};
const std::vector<ColumnSpec> kAttributeColumns = {{true, 1},  {true, 1},  {true, 1},
                                                   {false, 4}, {true, 1},  {true, 1},
                                                   {false, 4}, {false, 4}, {true, 4}};
const std::vector<ColumnSpec> kChoiceColumns = {{false, 1}, {true, 4}};
const std::vector<ColumnSpec> kTypeValueColumns = {{false, 8}, {false, 4}};
const std::vector<ColumnSpec> kValuePoolColumns = {{false, 4}, {false, 4}, {false, 8}};

bool HasPpiExtension(const std::string& file_name) {
  // The search stops at the last '.', '/' or '\\', so "dir.x/file" has no extension, because its
  // last such character is a slash.
  const size_t dot = file_name.find_last_of("./\\");
  if (dot == std::string::npos || file_name[dot] != '.') return false;
  std::string ext = file_name.substr(dot + 1);
  // ASCII lowercase is raised to uppercase, so "a.ppi" and "a.PPI" both match.
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == "PPI";
}

// names holds '|'-separated alternatives, each compared whole: "NAME|LABEL" matches "LABEL" but
// not "NAME|" or "LAB".
bool NameMatches(const std::string& names, const std::string& wanted) {
  size_t start = 0;
  for (;;) {
    const size_t bar = names.find('|', start);
    const size_t end = bar == std::string::npos ? names.size() : bar;
    if (names.compare(start, end - start, wanted) == 0) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

// Byte widths of fixed-size value kinds. A 0 marks a variable-length kind, which AddLayer stores
// in an item column instead of the fixed part.
uint32_t FixedValueSize(uint32_t type_code) {
  switch (type_code) {
    case kValueUByte:
    case kValueSByte: return 1;
    case kValueInt16: return 2;
    case kValueInt32:
    case kValueFloat:
    case kValueInt32MinusOne: return 4;
    case kValuePair: return 8;
    default: return 0;
  }
}

void AppendU32(ColumnTable& table, int column, uint32_t value) {
  uint8_t b[4];
  StoreU32(b, value);
  table.Fixed(column).Append(1, b);
}

void AppendAddress(ColumnTable& table, int column, Address value) {
  uint8_t b[8];
  value.Store(b);
  table.Fixed(column).Append(1, b);
}

void AppendText(ColumnTable& table, int column, const std::string& text) {
  // Item length is counted in elements of the column's width, so the byte length is divided by it.
  table.Var(column).AppendItem(static_cast<uint32_t>(text.size() / table.Var(column).element_width()),
                               text.data());
}

void AppendList(ColumnTable& table, int column, const std::vector<uint32_t>& list) {
  std::vector<uint8_t> bytes(list.size() * 4);
  for (size_t i = 0; i < list.size(); ++i) StoreU32(&bytes[i * 4], list[i]);
  table.Var(column).AppendItem(static_cast<uint32_t>(list.size()), bytes.data());
}

void SetList(ColumnTable& table, int column, uint32_t row, const std::vector<uint32_t>& list) {
  std::vector<uint8_t> bytes(list.size() * 4);
  for (size_t i = 0; i < list.size(); ++i) StoreU32(&bytes[i * 4], list[i]);
  table.Var(column).SetItem(row, static_cast<uint32_t>(list.size()), bytes.data());
}

// The value of kind `type_code` that `bytes` hold (all of them when `whole`),
// or null. The object *value holds is reused when no one else holds it, so a
// walk does not make an object per POI.
void ParseValue(uint32_t type_code, std::span<const uint8_t> bytes, bool whole, fw::CRef<PoiValue>* value) {
  if (bytes.empty()) {
    value->reset();
    return;
  }
  // A new object is made when none is held, when another holder shares it, or when its kind
  // differs. Otherwise the held object is overwritten in place.
  if (!*value || (*value)->RefCount() != 1 || (*value)->TypeCode() != type_code) *value = NewPoiValue(type_code);
  if (!*value) return;
  const int64_t n = (*value)->Deserialize(bytes.data(), bytes.size());
  // With whole set, the value must consume every byte; fixed-part slices run to the end of the
  // row, so callers pass false for them.
  if (n < 0 || (whole && n != static_cast<int64_t>(bytes.size()))) value->reset();
}

}  // namespace

PoiDatabase::~PoiDatabase() = default;

std::unique_ptr<PoiDatabase> PoiDatabase::Create(fw::CRef<ObjectStore> store,
                                                 const std::string& file_name) {
  std::unique_ptr<PoiDatabase> db(new PoiDatabase());
  ObjectStore* s = store.get();
  db->store_ = std::move(store);
  db->header_ = s->Allocate(kHeaderSize);
  db->types_ = ColumnTable::Create(s, kTypeColumns);
  // The last argument depends on the extension. Open reads a text store from layers' Extra(0) only
  // for names without .PPI, so Create and Open must be given the same kind of file name.
  db->layers_ = ColumnTable::Create(s, kLayerColumns, HasPpiExtension(file_name) ? 0 : 1);
  db->attributes_ = ColumnTable::Create(s, kAttributeColumns);
  db->choices_ = ColumnTable::Create(s, kChoiceColumns);
  db->type_values_ = ColumnTable::Create(s, kTypeValueColumns);
  db->value_pool_ = ColumnTable::Create(s, kValuePoolColumns);
  uint8_t header[kHeaderSize];
  // Header layout: the header's own address at 0, the size at 8, then six 8-byte table addresses
  // from 12 to 59. Bytes 60 to 67 keep the 0xFF fill.
  std::fill(std::begin(header), std::end(header), 0xFF);
  db->header_.Store(header);
  StoreU32(header + 8, kHeaderSize);
  const ColumnTable* tables[] = {&db->types_,   &db->layers_,      &db->attributes_,
                                 &db->choices_, &db->type_values_, &db->value_pool_};
  for (int i = 0; i < 6; ++i) tables[i]->address().Store(header + 12 + 8 * i);
  s->Write(db->header_, kHeaderSize, header);
  // Open finds the database only through this user root.
  s->SetUserRoot(db->header_);
  return db;
}

std::unique_ptr<PoiDatabase> PoiDatabase::Open(fw::CRef<ObjectStore> store, const std::string& file_name) {
  std::unique_ptr<PoiDatabase> db(new PoiDatabase());
  ObjectStore* s = store.get();
  db->store_ = std::move(store);
  db->header_ = s->user_root();
  if (db->header_.IsNull()) RaiseDataError(s->streams().path() + ": no database in the file");
  uint8_t header[kHeaderSize];
  s->Read(db->header_, kHeaderSize, header);
  // Offsets 12, 20, ... 52 follow Create's 12 + 8 * i order of the same six tables.
  db->types_ = ColumnTable::Open(s, Address::Load(header + 12), kTypeColumns);
  db->layers_ = ColumnTable::Open(s, Address::Load(header + 20), kLayerColumns,
                                  HasPpiExtension(file_name) ? 0 : 1);
  db->attributes_ = ColumnTable::Open(s, Address::Load(header + 28), kAttributeColumns);
  db->choices_ = ColumnTable::Open(s, Address::Load(header + 36), kChoiceColumns);
  db->type_values_ = ColumnTable::Open(s, Address::Load(header + 44), kTypeValueColumns);
  db->value_pool_ = ColumnTable::Open(s, Address::Load(header + 52), kValuePoolColumns);
  if (!HasPpiExtension(file_name) && !db->layers_.Extra(0).IsNull()) {
    db->text_store_ = LayerTextStore::Open(s, db->layers_.Extra(0));
  }
  // attribute_map_ is not stored in the file, so it is rebuilt from the tables on every open.
  db->RebuildAttributeMap();
  return db;
}

uint32_t PoiDatabase::CheckType(uint32_t t) const {
  if (t >= TypeCount()) RaiseDataError("no type " + std::to_string(t));
  return t;
}

std::vector<std::string> PoiDatabase::TypeLanguages(uint32_t t) const {
  const std::string codes = types_.Var(6).ReadText(CheckType(t));
  std::vector<std::string> out;
  // Codes are three characters each; a trailing partial code is dropped.
  for (size_t i = 0; i + 3 <= codes.size(); i += 3) out.push_back(codes.substr(i, 3));
  return out;
}

uint32_t PoiDatabase::AddType(uint32_t kind, const std::string& internal_name,
                              const std::string& entity_name,
                              const std::vector<std::string>& languages, uint32_t flags) {
  std::string codes;
  for (const std::string& code : languages) {
    // Each code is cut or space-padded to exactly three characters, so "en" becomes "en " and
    // "engl" becomes "eng".
    std::string c = code.substr(0, 3);
    c.resize(3, ' ');
    codes += c;
  }
  const uint32_t t = TypeCount();
  AppendU32(types_, 0, kind);
  AppendText(types_, 1, internal_name);
  AppendText(types_, 2, entity_name);
  AppendU32(types_, 3, flags);
  AppendList(types_, 4, {});
  AppendList(types_, 5, {});
  AppendText(types_, 6, codes);
  AppendU32(types_, 7, kNullWord);
  AppendList(types_, 8, {});
  RebuildAttributeMap();
  return t;
}

void PoiDatabase::RebuildAttributeMap() {
  plans_.clear();
  // Attributes that no type lists keep kAttributeMapNone. When several types list one attribute,
  // the last type scanned sets its entry.
  attribute_map_.assign(AttributeCount(), kAttributeMapNone);
  const uint32_t choices = choices_.RowCount();
  for (uint32_t t = 0; t < TypeCount(); ++t) {
    const std::vector<uint32_t> poi = TypePoiAttributes(t);
    for (uint32_t i = 0; i < poi.size(); ++i) {
      if (poi[i] >= attribute_map_.size()) RaiseDataError("type " + std::to_string(t) + " names a missing attribute");
      // The low bits hold the attribute's position in its type's list, with flag bits ORed on top.
      uint32_t entry = i;
      const int32_t choice = attributes_.GetI32(6, poi[i]);
      // A choice counts only when its row exists and the attribute has a non-empty default value.
      if (choice >= 0 && static_cast<uint32_t>(choice) < choices &&
          attributes_.Var(5).ItemLength(poi[i]) > 0) {
        entry |= kAttributeHasChoice;
        uint8_t flag;
        choices_.Fixed(0).Read(static_cast<uint32_t>(choice), 1, &flag);
        // A nonzero flag byte in the choice row marks the attribute as a dimension, which
        // Dimensions and LevelCounts then use.
        if (flag) entry |= kAttributeDimension;
      }
      attribute_map_[poi[i]] = entry;
    }
    const std::vector<uint32_t> descriptive = TypeDescriptiveAttributes(t);
    for (uint32_t k = 0; k < descriptive.size(); ++k) {
      if (descriptive[k] >= attribute_map_.size()) RaiseDataError("type " + std::to_string(t) + " names a missing attribute");
      // Descriptive entries hold their position in the descriptive list. When an attribute is in
      // both lists, this later write wins.
      attribute_map_[descriptive[k]] = k | kAttributeDescriptive;
    }
  }
}

AttributeDef PoiDatabase::Attribute(uint32_t number) const {
  AttributeDef def;
  def.name = attributes_.Var(0).ReadText(number);
  def.second_text = attributes_.Var(1).ReadText(number);
  def.third_text = attributes_.Var(2).ReadText(number);
  def.type_code = attributes_.Fixed(3).GetU32(number);
  def.default_value = attributes_.Var(5).ReadItem(number);
  def.choice_row = attributes_.GetI32(6, number);
  return def;
}

uint32_t PoiDatabase::AppendAttribute(const AttributeDef& def) {
  const uint32_t number = AttributeCount();
  AppendText(attributes_, 0, def.name);
  AppendText(attributes_, 1, def.second_text);
  AppendText(attributes_, 2, def.third_text);
  AppendU32(attributes_, 3, def.type_code);
  AppendText(attributes_, 4, "");
  attributes_.Var(5).AppendItem(static_cast<uint32_t>(def.default_value.size()), def.default_value.data());
  // The row is stored as raw 32-bit bits and read back with GetI32, so a negative choice_row such
  // as -1 survives the round trip.
  AppendU32(attributes_, 6, static_cast<uint32_t>(def.choice_row));
  AppendU32(attributes_, 7, kNullWord);
  AppendList(attributes_, 8, {});
  return number;
}

uint32_t PoiDatabase::AttachAttribute(uint32_t t, int column, const AttributeDef& def) {
  // The type's list is copied, extended with the new attribute number and written back whole.
  std::vector<uint32_t> list = types_.GetList(column, CheckType(t));
  const uint32_t number = AppendAttribute(def);
  list.push_back(number);
  SetList(types_, column, t, list);
  RebuildAttributeMap();
  return number;
}

uint32_t PoiDatabase::AddPoiAttribute(uint32_t t, const AttributeDef& def) { return AttachAttribute(t, 4, def); }

uint32_t PoiDatabase::AddDescriptiveAttribute(uint32_t t, const AttributeDef& def) {
  return AttachAttribute(t, 5, def);
}

std::optional<AttributeRef> PoiDatabase::FindAttribute(uint32_t t, const std::string& name) const {
  // POI attributes are searched before descriptive ones, and the first name match wins.
  const std::vector<uint32_t> poi = TypePoiAttributes(t);
  for (uint32_t i = 0; i < poi.size(); ++i) {
    if (NameMatches(attributes_.Var(0).ReadText(poi[i]), name)) return AttributeRef{poi[i], i, false};
  }
  const std::vector<uint32_t> descriptive = TypeDescriptiveAttributes(t);
  for (uint32_t k = 0; k < descriptive.size(); ++k) {
    if (NameMatches(attributes_.Var(0).ReadText(descriptive[k]), name)) {
      return AttributeRef{descriptive[k], k, true};
    }
  }
  return std::nullopt;
}

uint32_t PoiDatabase::AddChoice(uint8_t flag, uint32_t levels) {
  const uint32_t row = choices_.RowCount();
  choices_.Fixed(0).Append(1, &flag);
  // The list holds one kNullWord per level; LevelCounts takes its length as the choice's level
  // count.
  AppendList(choices_, 1, std::vector<uint32_t>(levels, kNullWord));
  RebuildAttributeMap();
  return row;
}

uint32_t PoiDatabase::AddValue(const PoiValue& value) {
  const uint32_t number = value_pool_.RowCount();
  // Each pooled value gets its own byte array, whose address goes into pool column 2.
  FixedArray bytes = FixedArray::Create(store_.get(), 1);
  const std::vector<uint8_t> serialized = value.SerializeToBytes();
  bytes.Append(static_cast<uint32_t>(serialized.size()), serialized.data());
  AppendU32(value_pool_, 0, value.TypeCode());
  AppendU32(value_pool_, 1, 0);
  AppendAddress(value_pool_, 2, bytes.address());
  return number;
}

fw::CRef<PoiValue> PoiDatabase::Value(uint32_t number) const {
  const uint32_t code = value_pool_.Fixed(0).GetU32(number);
  const FixedArray array = FixedArray::Open(store_.get(), value_pool_.Fixed(2).GetAddress(number), 1);
  std::vector<uint8_t> bytes(array.Count());
  array.Read(0, array.Count(), bytes.data());
  return ParsePoiValue(code, bytes.data(), bytes.size());
}

void PoiDatabase::SetTypeValues(uint32_t t, const std::vector<fw::CRef<PoiValue>>& values) {
  CheckType(t);
  // Each call builds a new list and appends a new type_values_ row. Column 7 of the type is
  // pointed at it, and earlier rows stay in the table.
  VarArray list = VarArray::Create(store_.get(), 1);
  for (const fw::CRef<PoiValue>& v : values) {
    // A null value is stored as an empty item, which TypeValues turns back into null.
    const std::vector<uint8_t> bytes = v ? v->SerializeToBytes() : std::vector<uint8_t>();
    list.AppendItem(static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  const uint32_t row = type_values_.RowCount();
  AppendAddress(type_values_, 0, list.address());
  AppendU32(type_values_, 1, 0);
  types_.Fixed(7).SetU32(t, row);
}

std::vector<fw::CRef<PoiValue>> PoiDatabase::TypeValues(uint32_t t) const {
  const int32_t row = types_.GetI32(7, CheckType(t));
  std::vector<fw::CRef<PoiValue>> out;
  if (row < 0) return out;
  const VarArray list = VarArray::Open(store_.get(), type_values_.Fixed(0).GetAddress(static_cast<uint32_t>(row)), 1);
  const std::vector<uint32_t> attributes = TypePoiAttributes(t);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const std::vector<uint8_t> bytes = list.ReadItem(i);
    // Empty items, and items past the type's attribute count, come back as null.
    if (bytes.empty() || i >= attributes.size()) {
      out.emplace_back();
    } else {
      out.push_back(ParsePoiValue(AttributeType(attributes[i]), bytes.data(), bytes.size()));
    }
  }
  return out;
}

std::vector<uint32_t> PoiDatabase::Dimensions(uint32_t t) const {
  std::vector<uint32_t> out;
  for (uint32_t a : TypePoiAttributes(t)) {
    // at() throws for an attribute number outside the map.
    if (attribute_map_.at(a) & kAttributeDimension) out.push_back(a);
  }
  return out;
}

std::vector<uint8_t> PoiDatabase::LevelCounts(const std::vector<uint32_t>& dimensions) const {
  std::vector<uint8_t> counts;
  for (uint32_t a : dimensions) {
    // The level count is the length of the choice's levels list, capped at 255 to fit a byte.
    const uint32_t n = choices_.Var(1).ItemLength(static_cast<uint32_t>(attributes_.GetI32(6, a)));
    counts.push_back(static_cast<uint8_t>(std::min<uint32_t>(n, 255)));
  }
  return counts;
}

uint32_t PoiDatabase::AddLayer(uint32_t t, const std::string& name, int32_t year, int32_t month,
                               int32_t day, uint8_t flag, const std::vector<uint32_t>& stored) {
  const std::vector<uint32_t> attributes = TypePoiAttributes(t);
  std::vector<LayoutEntry> layout(attributes.size());
  uint32_t fixed_width = 0, columns = 0;
  // Fixed-size values are packed in stored order. Take stored {2, 0} where position 2 is an Int32
  // and position 0 a Pair: position 2 lands at offset 0, position 0 at offset 4, and fixed_width
  // is 12. Variable-size values get item column numbers 0, 1, and so on in the same order.
  for (uint32_t position : stored) {
    if (position >= attributes.size()) RaiseDataError("stored attribute outside the type");
    const uint32_t size = FixedValueSize(AttributeType(attributes[position]));
    if (size > 0) {
      layout[position] = {static_cast<int32_t>(fixed_width), true};
      fixed_width += size;
    } else {
      layout[position] = {static_cast<int32_t>(columns++), false};
    }
  }

  const std::vector<uint8_t> counts = LevelCounts(Dimensions(t));
  ObjectStore* s = store_.get();
  const Address directory = s->Allocate(kDirectorySize);
  FixedArray levels = FixedArray::Create(s, 1);
  if (!counts.empty()) levels.Append(static_cast<uint32_t>(counts.size()), counts.data());
  FixedArray tables = FixedArray::Create(s, 8);
  if (counts.empty()) {
    std::unique_ptr<PoiTable> table = PoiTable::Create(s, layout, fixed_width);
    // The table is flushed before its address is recorded in the tables list.
    table->Flush();
    uint8_t b[8];
    table->address().Store(b);
    tables.Append(1, b);
  } else {
    // Only files made elsewhere have dimensions; their tables start absent.
    uint64_t combinations = 1;
    // One slot per level combination: counts {3, 4} give 12 null addresses.
    for (uint8_t n : counts) combinations *= n;
    for (uint64_t i = 0; i < combinations; ++i) {
      uint8_t b[8];
      Address{}.Store(b);
      tables.Append(1, b);
    }
  }
  uint8_t header[kDirectorySize];
  directory.Store(header);
  // Directory layout: its own address at 0, the size at 8, the levels array at 12 and the tables
  // array at 20.
  StoreU32(header + 8, kDirectorySize);
  levels.address().Store(header + 12);
  tables.address().Store(header + 20);
  s->Write(directory, kDirectorySize, header);

  const uint32_t layer = LayerCount();
  AppendText(layers_, 0, name);
  uint8_t stamp[12];
  StoreI32(stamp, year);
  StoreI32(stamp + 4, month);
  StoreI32(stamp + 8, day);
  layers_.Fixed(1).Append(1, stamp);
  layers_.Fixed(2).Append(1, &flag);
  AppendU32(layers_, 3, kNullWord);
  AppendAddress(layers_, 4, directory);
  AppendU32(layers_, 5, 0);
  AppendAddress(layers_, 6, Address{});
  uint8_t box[16];
  // A new layer's box is the whole world, so WalkTables never skips it by area.
  StoreI32(box, kWorldBox.x0);
  StoreI32(box + 4, kWorldBox.y0);
  StoreI32(box + 8, kWorldBox.x1);
  StoreI32(box + 12, kWorldBox.y1);
  layers_.Fixed(7).Append(1, box);
  // The text store holds two texts per layer, at indexes 2 * layer and 2 * layer + 1. Both are
  // appended so later layers stay aligned.
  if (text_store_) {
    text_store_->Append("");
    text_store_->Append("");
  }
  std::vector<uint32_t> type_layers = TypeLayers(t);
  type_layers.push_back(layer);
  SetList(types_, 8, t, type_layers);
  // Cached plans are dropped because Plan picks a type's first layer, which may be this new one.
  plans_.clear();
  return layer;
}

LayerInfo PoiDatabase::Layer(uint32_t layer) const {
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

std::string PoiDatabase::LayerText(uint32_t layer, bool copyright) const {
  if (!text_store_) return {};
  return text_store_->Text(2 * layer + (copyright ? 1 : 0));
}

std::vector<Address> PoiDatabase::DirectoryTables(Address directory) const {
  uint8_t header[kDirectorySize];
  store_->Read(directory, kDirectorySize, header);
  // The tables array has 8-byte address elements, at offset 20 of the directory.
  const FixedArray tables = FixedArray::Open(store_.get(), Address::Load(header + 20), 8);
  std::vector<Address> out(tables.Count());
  for (uint32_t i = 0; i < out.size(); ++i) out[i] = tables.GetAddress(i);
  return out;
}

PoiTable& PoiDatabase::Table(Address address) {
  // A reference from an earlier call stays valid only until Table is called with another address.
  // That switch flushes the old table and then destroys it.
  if (!table_ || !(table_->address() == address)) {
    if (table_) table_->Flush();
    table_.reset();
    table_ = PoiTable::Open(store_.get(), address);
  }
  return *table_;
}

const PoiDatabase::InsertPlan& PoiDatabase::Plan(uint32_t t) {
  if (t >= plans_.size()) plans_.resize(t + 1);
  // A plan stays cached until plans_ is cleared by RebuildAttributeMap or AddLayer.
  if (plans_[t]) return *plans_[t];
  InsertPlan plan;
  const std::vector<uint32_t> layers = TypeLayers(t);
  // A plan is usable only when the type has a layer and no dimensions, and that layer's first
  // table exists.
  if (!layers.empty() && Dimensions(t).empty()) {
    plan.layer = layers[0];
    const std::vector<Address> tables = DirectoryTables(Layer(plan.layer).directory);
    if (!tables.empty() && !tables[0].IsNull()) {
      plan.table = tables[0];
      PoiTable& table = Table(plan.table);
      const std::vector<uint32_t> attributes = TypePoiAttributes(t);
      if (table.layout().size() > attributes.size()) RaiseDataError("column layout longer than the type");
      for (size_t i = 0; i < table.layout().size(); ++i) {
        // stored lists only the positions that have a column, in position order. AddPoi expects
        // its values in exactly this order.
        if (table.layout()[i].place >= 0) plan.stored.push_back({AttributeType(attributes[i]), table.layout()[i]});
      }
      plan.fixed_width = table.fixed_width();
      plan.usable = true;
    }
  }
  plans_[t] = std::move(plan);
  return *plans_[t];
}

bool PoiDatabase::AddPoi(uint32_t t, int32_t x, int32_t y, const std::vector<fw::CRef<PoiValue>>& values) {
  CheckType(t);
  const InsertPlan& plan = Plan(t);
  // A mismatched call returns false instead of raising an error.
  if (!plan.usable || values.size() != plan.stored.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i] || values[i]->TypeCode() != plan.stored[i].type_code) return false;
  }
  if (!kWorldBox.Contains(x, y)) return false;
  PoiTable& table = Table(plan.table);
  // A taken point is moved right one unit at a time: if (10, 5) is taken and (11, 5) is free, the
  // POI is stored at (11, 5). A run reaching the world's x1 fails.
  while (table.Find(x, y) >= 0) {
    if (x == kWorldBox.x1) return false;
    ++x;
  }
  std::vector<uint8_t> fixed(plan.fixed_width);
  std::vector<std::vector<uint8_t>> items(table.value_column_count());
  for (size_t i = 0; i < values.size(); ++i) {
    const LayoutEntry& e = plan.stored[i].entry;
    if (e.fixed) {
      // Checks that the serialized value fits between its offset and the end of the fixed part
      // before writing.
      if (static_cast<uint64_t>(e.place) + values[i]->SerializedSize() > fixed.size()) {
        RaiseDataError("fixed value outside the fixed part");
      }
      values[i]->Serialize(&fixed[e.place]);
    } else {
      items[e.place] = values[i]->SerializeToBytes();
    }
  }
  table.Add(x, y, fixed, items);
  // The layer's POI count in layers column 5 tracks each insert.
  layers_.Fixed(5).SetU32(plan.layer, layers_.Fixed(5).GetU32(plan.layer) + 1);
  return true;
}

bool PoiDatabase::WalkTables(uint32_t t, const Box& box, const std::vector<uint8_t>* levels,
                             const std::function<bool(uint32_t, Address, bool)>& each) {
  std::vector<uint8_t> counts;
  if (levels) {
    counts = LevelCounts(Dimensions(t));
    // A levels vector of the wrong length, or one naming a level past its count, visits nothing
    // and still reports a finished walk.
    if (levels->size() != counts.size()) return true;
    for (size_t d = 0; d < counts.size(); ++d) {
      if ((*levels)[d] != kAnyLevel && (*levels)[d] >= counts[d]) return true;
    }
  }
  for (uint32_t layer : TypeLayers(t)) {
    const LayerInfo info = Layer(layer);
    if (!info.box.Meets(box)) continue;
    if (!levels) {
      // Without a levels filter, a layer-wide table replaces the directory's tables. Otherwise
      // only the first directory table is visited.
      if (!info.layer_wide.IsNull()) {
        if (!each(layer, info.layer_wide, true)) return false;
        continue;
      }
      const std::vector<Address> tables = DirectoryTables(info.directory);
      if (!tables.empty() && !tables[0].IsNull() && !each(layer, tables[0], false)) return false;
      continue;
    }
    const std::vector<Address> tables = DirectoryTables(info.directory);
    for (uint32_t index = 0; index < tables.size(); ++index) {
      if (tables[index].IsNull()) continue;
      uint32_t rest = index;
      bool match = true;
      // The index is decoded with the last dimension varying fastest. With counts {3, 4}, index 7
      // gives 7 % 4 = 3 for dimension 1, then 1 % 3 = 1 for dimension 0, so levels {1, 3}.
      for (size_t d = counts.size(); d-- > 0;) {
        const uint32_t level = counts[d] ? rest % counts[d] : 0;
        rest = counts[d] ? rest / counts[d] : 0;
        if ((*levels)[d] != kAnyLevel && (*levels)[d] != level) match = false;
      }
      if (match && !each(layer, tables[index], false)) return false;
    }
  }
  return true;
}

void PoiDatabase::ReadStored(PoiTable& table, uint32_t poi, uint32_t position, uint32_t type_code,
                             fw::CRef<PoiValue>* value) {
  // A position past the layout, or one without a column (place < 0), reads as null.
  const LayoutEntry e = position < table.layout().size() ? table.layout()[position] : LayoutEntry{};
  if (e.place < 0) {
    value->reset();
  } else if (e.fixed) {
    const std::vector<uint8_t> fixed = table.FixedPart(poi);
    const auto place = static_cast<uint32_t>(e.place);
    // The slice runs from the value's offset to the end of the row, so whole is false here.
    ParseValue(type_code, place < fixed.size() ? std::span(fixed).subspan(place) : std::span<const uint8_t>(), false,
               value);
  } else {
    // item_ is a buffer reused across reads.
    table.ReadValueItem(static_cast<uint32_t>(e.place), poi, &item_);
    ParseValue(type_code, item_, true, value);
  }
}

bool PoiDatabase::VisitTable(PoiTable& table, const Box& box, const std::vector<WantedValue>& wanted,
                             WalkBatch& batch, PoiVisit& current, const Visitor& visit) {
  std::vector<LayoutEntry> entries;
  for (const WantedValue& w : wanted) {
    entries.push_back(w.found && w.position < table.layout().size() ? table.layout()[w.position] : LayoutEntry{});
  }
  PoiTable::Cursor cursor(table, box);
  // Batches start small, so a walk that stops early reads little, and grow
  // so a long walk gathers its reads.
  size_t size = kFirstBatch;
  for (;;) {
    std::vector<WalkHit>& hits = batch.hits();
    hits.clear();
    // A storage error ends gathering, but the hits gathered so far are still visited before the
    // error is rethrown.
    std::exception_ptr failure;
    try {
      WalkHit hit;
      while (hits.size() < size && cursor.Next(&hit)) hits.push_back(hit);
    } catch (const StorageError&) {
      // The POIs met before the damage are visited first.
      failure = std::current_exception();
    }
    // When the batched read is not done or fails, each value falls back to a single ReadStored.
    const bool read = !hits.empty() && batch.ReadValues(table, entries);
    for (size_t k = 0; k < hits.size(); ++k) {
      current.poi = hits[k].poi;
      current.x = hits[k].x;
      current.y = hits[k].y;
      for (size_t w = 0; w < wanted.size(); ++w) {
        if (!wanted[w].found) {
          current.values[w].reset();
        } else if (read) {
          ParseValue(wanted[w].type_code, batch.Bytes(w, k), !entries[w].fixed, &current.values[w]);
        } else {
          ReadStored(table, hits[k].poi, wanted[w].position, wanted[w].type_code, &current.values[w]);
        }
      }
      if (!visit(current)) return false;
    }
    if (failure) std::rethrow_exception(failure);
    // A batch shorter than its size means the cursor is exhausted.
    if (hits.size() < size) return true;
    size = std::min(size * 4, kLargestBatch);
  }
}

bool PoiDatabase::EnumeratePois(uint32_t t, const Box& box, const std::vector<std::string>& names,
                                const Visitor& visit, const std::vector<uint8_t>* levels) {
  CheckType(t);
  std::vector<WantedValue> wanted;
  for (const std::string& name : names) {
    const std::optional<AttributeRef> ref = FindAttribute(t, name);
    // Descriptive and unknown names still get a slot, which always reads as null, so values keep
    // the order of names.
    if (ref && !ref->descriptive) {
      wanted.push_back({true, ref->position, AttributeType(ref->number)});
    } else {
      wanted.push_back({false, 0, 0});
    }
  }
  // One batch is kept between walks so its buffers are reused.
  std::unique_ptr<WalkBatch> batch = spare_batch_ ? std::move(spare_batch_) : std::make_unique<WalkBatch>();
  PoiVisit current;
  current.values.resize(wanted.size());
  // Returns false only when the visitor stopped the walk.
  const bool finished = WalkTables(t, box, levels, [&](uint32_t layer, Address address, bool layer_wide) {
    current.layer = layer;
    current.table = address;
    current.layer_wide = layer_wide;
    return VisitTable(Table(address), box, wanted, *batch, current, visit);
  });
  spare_batch_ = std::move(batch);
  return finished;
}

uint64_t PoiDatabase::CountPois(uint32_t t, const Box& box, const std::vector<uint8_t>* levels) {
  CheckType(t);
  uint64_t count = 0;
  WalkTables(t, box, levels, [&](uint32_t, Address address, bool) {
    count += Table(address).Count(box);
    return true;
  });
  return count;
}

void PoiDatabase::RecountLayer(uint32_t layer) {
  uint64_t sum = 0;
  for (const Address& a : DirectoryTables(Layer(layer).directory)) {
    // Only non-null tables of the directory are summed.
    if (!a.IsNull()) sum += Table(a).PoiCount();
  }
  layers_.Fixed(5).SetU32(layer, static_cast<uint32_t>(sum));
}

bool PoiDatabase::DeletePoi(const PoiVisit& visit) {
  // POIs reached through a layer-wide table are not deleted here.
  if (visit.layer_wide) return false;
  if (!Table(visit.table).Delete(visit.x, visit.y)) return false;
  RecountLayer(visit.layer);
  return true;
}

std::optional<PoiVisit> PoiDatabase::FindPoi(uint32_t t, int32_t x, int32_t y) {
  // Only the plan's table is searched, at the exact point, so a POI whose x was moved by AddPoi's
  // collision step is found at its moved x.
  const InsertPlan& plan = Plan(CheckType(t));
  if (!plan.usable) return std::nullopt;
  const int64_t poi = Table(plan.table).Find(x, y);
  if (poi < 0) return std::nullopt;
  PoiVisit v;
  v.layer = plan.layer;
  v.table = plan.table;
  v.poi = static_cast<uint32_t>(poi);
  v.x = x;
  v.y = y;
  return v;
}

bool PoiDatabase::RemovePoiByName(uint32_t t, const fw::CWideString& name) {
  std::optional<PoiVisit> match;
  // The walk stops at the first POI whose name text equals name, and only that one is deleted.
  EnumeratePois(t, kWorldBox, {"POI_NAME"}, [&](const PoiVisit& v) {
    if (v.values[0] && v.values[0]->IsText() && v.values[0]->AsWide() == name) {
      match = v;
      return false;
    }
    return true;
  });
  return match && DeletePoi(*match);
}

void PoiDatabase::Flush() {
  if (table_) table_->Flush();
}

void PoiDatabase::Close() {
  // Pending table changes are written only when the store is writable.
  if (!store_->read_only()) Flush();
  table_.reset();
  store_->Close();
}

void PoiDatabase::Abandon() {
  // The open table is dropped without a Flush.
  table_.reset();
  store_->Abandon();
}

}  // namespace poi
