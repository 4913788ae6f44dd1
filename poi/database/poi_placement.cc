// Where POIs go in the POI database: layers and their POI table
// directories, the table a POI of a type is stored in, adding, finding and
// deleting POIs.
#include <algorithm>

#include "database_rows.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"
#include "poi/database/poi_database.h"

namespace poi {

using namespace rows;

// Builds the column layout from `stored`, a list of positions among the type's POI attributes.
// Fixed-size values get byte offsets packed in list order, and the others get value-column
// numbers. For example, stored {2, 0}, with attribute 2 fixed at 4 bytes and attribute 0 of
// variable size, gives layout[2] = {0, fixed}, layout[0] = {0, column} and fixed_width 4.
// Positions not listed keep the default entry.
uint32_t CPoiDatabase::AddLayer(uint32_t t, const std::string& name, int32_t year, int32_t month,
                                int32_t day, uint8_t flag, const std::vector<uint32_t>& stored) {
  const std::vector<uint32_t> attributes = TypePoiAttributes(t);
  std::vector<LayoutEntry> layout(attributes.size());
  uint32_t fixed_width = 0, columns = 0;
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
  CObjectStore* s = store_.get();
  const Address directory = s->Allocate(kDirectorySize);
  CFixedArray levels = CFixedArray::Create(s, 1);
  if (!counts.empty()) levels.Append(static_cast<uint32_t>(counts.size()), counts.data());
  CFixedArray tables = CFixedArray::Create(s, 8);
  // A type without dimensions gets one table, made and flushed now, so its address can go into the
  // directory.
  if (counts.empty()) {
    std::unique_ptr<CPoiTable> table = CPoiTable::Create(s, layout, fixed_width);
    table->Flush();
    uint8_t b[8];
    table->address().Store(b);
    tables.Append(1, b);
  } else {
    // Only files made elsewhere have dimensions; their tables start absent.
    uint64_t combinations = 1;
    // One table slot per combination of levels: dimensions of 3 and 2 levels give 6 slots.
    for (uint8_t n : counts) combinations *= n;
    for (uint64_t i = 0; i < combinations; ++i) {
      uint8_t b[8];
      Address{}.Store(b);
      tables.Append(1, b);
    }
  }
  // Directory header: its own address at 0, its size at 8, the level counts' address at 12 and the
  // tables' address at 20. DirectoryTables reads the last of these.
  uint8_t header[kDirectorySize];
  directory.Store(header);
  StoreU32(header + 8, kDirectorySize);
  levels.address().Store(header + 12);
  tables.address().Store(header + 20);
  s->Write(directory, kDirectorySize, header);

  // The new layer's number is the count before its rows are appended.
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
  StoreI32(box, kWorldBox.x0);
  StoreI32(box + 4, kWorldBox.y0);
  StoreI32(box + 8, kWorldBox.x1);
  StoreI32(box + 12, kWorldBox.y1);
  layers_.Fixed(7).Append(1, box);
  // Two texts per layer keep the text store in step with the layers.
  if (text_store_) {
    text_store_->Append("");
    text_store_->Append("");
  }
  std::vector<uint32_t> type_layers = TypeLayers(t);
  type_layers.push_back(layer);
  SetList(types_, 8, t, type_layers);
  // Cached insert plans depend on a type's layers, so every plan is rebuilt on next use.
  plans_.clear();
  return layer;
}

std::vector<Address> CPoiDatabase::DirectoryTables(Address directory) const {
  uint8_t header[kDirectorySize];
  store_->Read(directory, kDirectorySize, header);
  const CFixedArray tables = CFixedArray::Open(store_.get(), Address::Load(header + 20), 8);
  std::vector<Address> out(tables.Count());
  for (uint32_t i = 0; i < out.size(); ++i) out[i] = tables.GetAddress(i);
  return out;
}

// Caches one open table. Switching to another address flushes the cached one first, so its pending
// changes are written before it is dropped.
CPoiTable& CPoiDatabase::Table(Address address) {
  if (!table_ || !(table_->address() == address)) {
    if (table_) table_->Flush();
    table_.reset();
    table_ = CPoiTable::Open(store_.get(), address);
  }
  return *table_;
}

// Caches, per type, where AddPoi and FindPoi work. A plan is usable only when the type has a
// layer, has no dimensions and that layer's first table exists. It then lists the stored
// attributes in column-layout order, which is the order AddPoi expects its values in.
const CPoiDatabase::InsertPlan& CPoiDatabase::Plan(uint32_t t) {
  if (t >= plans_.size()) plans_.resize(t + 1);
  if (plans_[t]) return *plans_[t];
  InsertPlan plan;
  const std::vector<uint32_t> layers = TypeLayers(t);
  if (!layers.empty() && Dimensions(t).empty()) {
    plan.layer = layers[0];
    const std::vector<Address> tables = DirectoryTables(Layer(plan.layer).directory);
    if (!tables.empty() && !tables[0].IsNull()) {
      plan.table = tables[0];
      CPoiTable& table = Table(plan.table);
      const std::vector<uint32_t> attributes = TypePoiAttributes(t);
      if (table.layout().size() > attributes.size())
        RaiseDataError("column layout longer than the type");
      for (size_t i = 0; i < table.layout().size(); ++i) {
        if (table.layout()[i].place >= 0)
          plan.stored.push_back({AttributeType(attributes[i]), table.layout()[i]});
      }
      plan.fixed_width = table.fixed_width();
      plan.usable = true;
    }
  }
  plans_[t] = std::move(plan);
  return *plans_[t];
}

bool CPoiDatabase::AddPoi(uint32_t t, int32_t x, int32_t y,
                          const std::vector<fw::CRef<CPoiValue>>& values) {
  CheckType(t);
  const InsertPlan& plan = Plan(t);
  // Values must match the plan one for one, in number and in type code. Otherwise the POI is
  // refused without any change.
  if (!plan.usable || values.size() != plan.stored.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i] || values[i]->TypeCode() != plan.stored[i].type_code) return false;
  }
  if (!kWorldBox.Contains(x, y)) return false;
  CPoiTable& table = Table(plan.table);
  // A taken coordinate moves the POI east one unit at a time. It is refused if it reaches the east
  // edge of kWorldBox while still taken.
  while (table.Find(x, y) >= 0) {
    if (x == kWorldBox.x1) return false;
    ++x;
  }
  std::vector<uint8_t> fixed(plan.fixed_width);
  std::vector<std::vector<uint8_t>> items(table.value_column_count());
  for (size_t i = 0; i < values.size(); ++i) {
    const LayoutEntry& e = plan.stored[i].entry;
    if (e.fixed) {
      // Sums in 64 bits so a large offset cannot wrap past the check.
      if (static_cast<uint64_t>(e.place) + values[i]->SerializedSize() > fixed.size()) {
        RaiseDataError("fixed value outside the fixed part");
      }
      values[i]->Serialize(&fixed[e.place]);
    } else {
      items[e.place] = values[i]->SerializeToBytes();
    }
  }
  table.Add(x, y, fixed, items);
  // Adds one to the layer's POI count, kept in layer column 5.
  layers_.Fixed(5).SetU32(plan.layer, layers_.Fixed(5).GetU32(plan.layer) + 1);
  return true;
}

// Recounts the layer's POIs over all its present tables.
void CPoiDatabase::RecountLayer(uint32_t layer) {
  uint64_t sum = 0;
  for (const Address& a : DirectoryTables(Layer(layer).directory)) {
    if (!a.IsNull()) sum += Table(a).PoiCount();
  }
  layers_.Fixed(5).SetU32(layer, static_cast<uint32_t>(sum));
}

bool CPoiDatabase::DeletePoi(const PoiVisit& visit) {
  // A layer-wide table is never deleted from. Every other deletion recounts its layer instead of
  // subtracting one.
  if (visit.layer_wide) return false;
  if (!Table(visit.table).Delete(visit.x, visit.y)) return false;
  RecountLayer(visit.layer);
  return true;
}

// Looks only in the plan's table and only at the exact coordinates, so a POI that AddPoi moved
// east is found at its moved position.
std::optional<PoiVisit> CPoiDatabase::FindPoi(uint32_t t, int32_t x, int32_t y) {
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

}  // namespace poi
