// The POI database: the typed object database a POI file holds.
//
// The store's user root is the database header (68 bytes: record header, the
// addresses of the type, layer, attribute, choice, type value and value pool
// tables, 8 unused 0xFF bytes). Each table is a CColumnTable:
//
//   types (9 columns)       fixed(4) kind, var(1) internal name, var(1) entity
//                           name, fixed(4) flags, var(4) POI attributes,
//                           var(4) descriptive attributes, var(3) language
//                           codes, fixed(4) type value row (-1: none), var(4)
//                           layers
//   layers (8 columns, +1)  var(1) name, fixed(12) year/month/day, fixed(1)
//                           flag, fixed(4) -1, fixed(8) POI table directory,
//                           fixed(4) POI count, fixed(8) layer-wide table,
//                           fixed(16) bounding box; in files not named *.ppi a
//                           ninth field addresses the layer text store
//   attributes (9)          var(1) name ("A|B" for alternatives), var(1),
//                           var(1), fixed(4) value type, var(1) companion,
//                           var(1) serialized default, fixed(4) choice row,
//                           fixed(4) -1, var(4)
//   choices (2)             fixed(1) flag, var(4) value numbers (one a level)
//   type values (2)         fixed(8) address of a var(1) of serialized values,
//                           fixed(4) 0
//   value pool (3)          fixed(4) value type, fixed(4) 0, fixed(8) address
//                           of a fixed(1) holding the serialized value
//
// A layer's POI table directory (28 bytes: record header, fixed(1) level
// counts, fixed(8) table addresses) holds one POI table per combination of
// levels of the type's dimensions (its flagged choice attributes), the last
// dimension varying fastest; a type without dimensions has one table.
//
// Failures: every operation raises CStorageError (poi/storage_error.h) when
// the file fails or its structures are damaged; nothing is left half-read.
// After such an error in a writing session, Abandon the database so the file
// keeps its writer flag. Single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/string.h"
#include "poi/store/object_store.h"
#include "poi/tables/column_table.h"
#include "poi/tables/layer_text_store.h"
#include "poi/tables/poi_table.h"
#include "poi/tables/poi_value.h"
#include "poi/tables/walk_batch.h"

namespace poi {

struct AttributeDef {
  std::string name;  // UTF-8; alternatives joined by '|'
  std::string second_text;
  std::string third_text;
  uint32_t type_code = kValueUtf8Text;
  std::vector<uint8_t> default_value;  // serialized; empty for descriptive attributes
  int32_t choice_row = -1;
};

struct AttributeRef {
  uint32_t number;
  uint32_t position;  // in the type's list of POI or descriptive attributes
  bool descriptive;
};

struct LayerInfo {
  std::string name;
  int32_t year = 0, month = 0, day = 0;
  uint8_t flag = 0;
  uint32_t poi_count = 0;
  Box box = kWorldBox;
  Address directory;
  Address layer_wide;
};

// The POI a walk is at.
struct PoiVisit {
  uint32_t layer = 0;
  Address table;
  uint32_t poi = 0;
  int32_t x = 0, y = 0;
  bool layer_wide = false;
  // The requested values, in request order; null where the type has no such
  // stored attribute.
  std::vector<fw::CRef<CPoiValue>> values;
};

inline constexpr uint32_t kAttributeMapNone = 0x1FFFFFFF;
inline constexpr uint32_t kAttributeDescriptive = 1u << 29;
inline constexpr uint32_t kAttributeHasChoice = 1u << 30;
inline constexpr uint32_t kAttributeDimension = 1u << 31;

class CPoiDatabase {
 public:
  ~CPoiDatabase();
  // Every table with empty columns; sets the store's user root. Files whose
  // name does not end in ".ppi" get the layer table with its ninth field
  // (null), so they open the same way.
  static std::unique_ptr<CPoiDatabase> Create(fw::CRef<CObjectStore> store,
                                              const std::string& file_name);
  static std::unique_ptr<CPoiDatabase> Open(fw::CRef<CObjectStore> store,
                                            const std::string& file_name);

  CObjectStore& store() { return *store_; }

  // Types.
  uint32_t TypeCount() const { return types_.RowCount(); }
  uint32_t TypeKind(uint32_t t) const { return types_.Fixed(0).GetU32(CheckType(t)); }
  std::string TypeInternalName(uint32_t t) const { return types_.Var(1).ReadText(CheckType(t)); }
  std::string TypeEntityName(uint32_t t) const { return types_.Var(2).ReadText(CheckType(t)); }
  uint32_t TypeFlags(uint32_t t) const { return types_.Fixed(3).GetU32(CheckType(t)); }
  std::vector<uint32_t> TypePoiAttributes(uint32_t t) const {
    return types_.GetList(4, CheckType(t));
  }
  std::vector<uint32_t> TypeDescriptiveAttributes(uint32_t t) const {
    return types_.GetList(5, CheckType(t));
  }
  std::vector<std::string> TypeLanguages(uint32_t t) const;
  std::vector<uint32_t> TypeLayers(uint32_t t) const { return types_.GetList(8, CheckType(t)); }
  uint32_t AddType(uint32_t kind, const std::string& internal_name, const std::string& entity_name,
                   const std::vector<std::string>& languages, uint32_t flags);

  // Attributes.
  uint32_t AttributeCount() const { return attributes_.RowCount(); }
  AttributeDef Attribute(uint32_t number) const;
  uint32_t AttributeType(uint32_t number) const { return attributes_.Fixed(3).GetU32(number); }
  uint32_t AddPoiAttribute(uint32_t t, const AttributeDef& def);
  uint32_t AddDescriptiveAttribute(uint32_t t, const AttributeDef& def);
  // The first attribute of type t (POI attributes first) one of whose
  // alternatives equals `name` byte for byte.
  std::optional<AttributeRef> FindAttribute(uint32_t t, const std::string& name) const;
  uint32_t AttributeMap(uint32_t number) const { return attribute_map_.at(number); }
  uint32_t AddChoice(uint8_t flag, uint32_t levels);

  // Values.
  uint32_t AddValue(const CPoiValue& value);
  // Null when the stored bytes do not hold a value of the stored kind.
  fw::CRef<CPoiValue> Value(uint32_t number) const;
  // One value per POI attribute of t (null: absent).
  void SetTypeValues(uint32_t t, const std::vector<fw::CRef<CPoiValue>>& values);
  std::vector<fw::CRef<CPoiValue>> TypeValues(uint32_t t) const;

  // Layers. AddLayer appends a layer row with the world box, gives it a
  // directory with one POI table per combination of levels (none for types
  // with dimensions) whose records store the POI attributes at `stored`
  // positions, in that order, and attaches it to t.
  uint32_t AddLayer(uint32_t t, const std::string& name, int32_t year, int32_t month, int32_t day,
                    uint8_t flag, const std::vector<uint32_t>& stored);
  uint32_t LayerCount() const { return layers_.RowCount(); }
  LayerInfo Layer(uint32_t layer) const;
  bool HasTextStore() const { return text_store_.has_value(); }
  // Entry 2n (vintage) or 2n + 1 (copyright); empty without a text store.
  std::string LayerText(uint32_t layer, bool copyright) const;

  // POIs. AddPoi takes one value per stored attribute, in layout order; false
  // (nothing stored) when the type has no layer, its first layer has
  // dimensions, the values do not match, or (x, y) lies outside the world
  // box. Equal coordinates move east by 1 until free.
  bool AddPoi(uint32_t t, int32_t x, int32_t y, const std::vector<fw::CRef<CPoiValue>>& values);
  // Walks the POIs of t in `box`, reading the values of `names`; `visit`
  // returning false ends the walk. With `levels` the walk covers the tables of
  // that level selection. Returns false when the walk was ended by `visit`.
  using Visitor = std::function<bool(const PoiVisit&)>;
  bool EnumeratePois(uint32_t t, const Box& box, const std::vector<std::string>& names,
                     const Visitor& visit, const std::vector<uint8_t>* levels = nullptr);
  uint64_t CountPois(uint32_t t, const Box& box, const std::vector<uint8_t>* levels = nullptr);
  // Deletes a POI a walk reached (call after the walk). False when it came
  // through a layer-wide table or is gone.
  bool DeletePoi(const PoiVisit& visit);
  // The POI at exactly (x, y) in t's first layer.
  std::optional<PoiVisit> FindPoi(uint32_t t, int32_t x, int32_t y);
  // Deletes the first POI of t whose POI_NAME equals `name`; false when none.
  bool RemovePoiByName(uint32_t t, const fw::CWideString& name);

  // Writes cached table data to the streams.
  void Flush();
  // Flushes and closes the container.
  void Close();
  // Closes the container without writing anything further.
  void Abandon();

 private:
  struct StoredSlot {
    uint32_t type_code;
    LayoutEntry entry;
  };
  // A value a walk hands out: its position in the type's POI attributes.
  struct WantedValue {
    bool found;
    uint32_t position;
    uint32_t type_code;
  };
  struct InsertPlan {
    bool usable = false;
    uint32_t layer = 0;
    Address table;
    std::vector<StoredSlot> stored;
    uint32_t fixed_width = 0;
  };

  CPoiDatabase() = default;
  uint32_t CheckType(uint32_t t) const;
  void RebuildAttributeMap();
  uint32_t AppendAttribute(const AttributeDef& def);
  // Appends an attribute and lists it in column `column` of type t.
  uint32_t AttachAttribute(uint32_t t, int column, const AttributeDef& def);
  std::vector<uint32_t> Dimensions(uint32_t t) const;
  std::vector<uint8_t> LevelCounts(const std::vector<uint32_t>& dimensions) const;
  std::vector<Address> DirectoryTables(Address directory) const;
  CPoiTable& Table(Address address);
  const InsertPlan& Plan(uint32_t t);
  bool WalkTables(uint32_t t, const Box& box, const std::vector<uint8_t>* levels,
                  const std::function<bool(uint32_t layer, Address table, bool layer_wide)>& each);
  // Visits the POIs of one table in `box`, a batch at a time.
  bool VisitTable(CPoiTable& table, const Box& box, const std::vector<WantedValue>& wanted,
                  CWalkBatch& batch, PoiVisit& current, const Visitor& visit);
  // Reads one stored value of one POI into *value.
  void ReadStored(CPoiTable& table, uint32_t poi, uint32_t position, uint32_t type_code,
                  fw::CRef<CPoiValue>* value);
  void RecountLayer(uint32_t layer);

  fw::CRef<CObjectStore> store_;
  Address header_;
  CColumnTable types_, layers_, attributes_, choices_, type_values_, value_pool_;
  std::optional<CLayerTextStore> text_store_;
  std::vector<uint32_t> attribute_map_;
  std::vector<std::optional<InsertPlan>> plans_;
  std::unique_ptr<CPoiTable> table_;  // the one table kept open
  std::vector<uint8_t> item_;         // scratch for reading values
  // Kept between walks so their buffers are reused; a walk started inside a
  // visit makes its own.
  std::unique_ptr<CWalkBatch> spare_batch_;
};

}  // namespace poi
