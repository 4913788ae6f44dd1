// The POIs of one layer (or one combination of levels): a point quadtree over
// the world box and a record store of coordinates and attribute values.
//
// Header record, 44 bytes: record header, u32 root node number (1-based),
// u32 -1, address of the node store, address of the record store, address of
// the column layout.
//   node store (28): record header, fixed(4) stack of free node numbers,
//     fixed(24) nodes: four i32 entries, i32 count, i32 leaf flag. A leaf
//     holds up to 4 POI numbers; an inner node holds the node numbers of its
//     quadrant children (0 = none) and counts the POIs below it.
//   record store (52): record header, fixed(8) coordinates (i32 x, i32 y),
//     fixed(4) tags, fixed part (or null), fixed(8) list of value columns
//     (one var(1) each, one item per POI), fixed(4) stack of free POI numbers.
//   column layout, fixed(8) per attribute of the type: i32 place (-1: not
//     stored), u8 1 when the value is fixed-size and sits in the fixed part at
//     byte `place`, 0 when it has value column `place`; 3 bytes padding.
//
// Nodes and coordinates are cached in memory while the table is open; Flush
// writes them back. Coordinates in a table are unique.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "poi/store/fixed_array.h"
#include "poi/store/paged_array.h"
#include "poi/store/var_array.h"
#include "poi/tables/quadtree.h"

namespace poi {

struct LayoutEntry {
  int32_t place = -1;
  bool fixed = false;
};

// A POI a walk reached.
struct WalkHit {
  uint32_t poi;
  int32_t x, y;
};

class CPoiTable {
 public:
  struct Node {
    uint32_t entry[4];
    int32_t count;
    int32_t leaf;
  };

  ~CPoiTable();
  // An empty table with one empty root leaf and the given layout; the fixed
  // part has `fixed_width` bytes (none when 0).
  static std::unique_ptr<CPoiTable> Create(CObjectStore* store,
                                           const std::vector<LayoutEntry>& layout,
                                           uint32_t fixed_width);
  // Raises a data error when the structures do not describe a table.
  static std::unique_ptr<CPoiTable> Open(CObjectStore* store, Address address);

  Address address() const { return address_; }
  const std::vector<LayoutEntry>& layout() const { return layout_; }
  uint32_t fixed_width() const { return fixed_.is_open() ? fixed_.width() : 0; }
  uint32_t value_column_count() const { return static_cast<uint32_t>(columns_.size()); }
  // POIs in the table (the root's count).
  uint32_t PoiCount();

  // The POI at exactly (x, y), or -1.
  int64_t Find(int32_t x, int32_t y);
  // Stores a record under a free or new POI number and inserts it into the
  // tree; the caller made (x, y) unique. `items` holds one serialized value
  // per value column.
  uint32_t Add(int32_t x, int32_t y, const std::vector<uint8_t>& fixed_part,
               const std::vector<std::vector<uint8_t>>& items);
  // Depth-first over the children that meet `query`, quadrants in order, the
  // POIs of a leaf in entry order; `visit` returning false stops the walk.
  // Returns false when stopped. `visit` must not change the table.
  using Visitor = std::function<bool(uint32_t poi, int32_t x, int32_t y)>;
  bool Walk(const Box& query, const Visitor& visit);
  // The same walk, one POI at a time, so a caller can take its POIs in
  // batches. Nothing may change the table while a cursor is in use.
  class Cursor {
   public:
    Cursor(CPoiTable& table, const Box& query);
    // The next POI of the walk; false when the walk is over.
    bool Next(WalkHit* hit);

   private:
    struct Frame {
      Node node;
      Box box;
      int next;  // the next quadrant, or in a leaf the next entry
    };
    void Enter(uint32_t number, const Box& box);
    CPoiTable& table_;
    Box query_;
    std::vector<Frame> stack_;
  };
  // The number of POIs the same walk would visit.
  uint64_t Count(const Box& query);
  std::vector<uint8_t> FixedPart(uint32_t poi) const;
  std::vector<uint8_t> ValueItem(uint32_t column, uint32_t poi) const;
  // Reads for a batch of POIs are planned first and then made together, so
  // values of several columns lying near each other in the file share reads.
  // The items of value column `column` for `pois` (in increasing order); see
  // CVarArray::PlanItems.
  bool PlanValueItems(uint32_t column, const std::vector<uint32_t>& pois,
                      std::vector<uint8_t>* bytes, std::vector<uint32_t>* ends,
                      std::vector<StreamRange>* ranges) const {
    return columns_[column].PlanItems(pois, bytes, ends, ranges);
  }
  // The fixed parts of `pois` (in increasing order), fixed_width() bytes
  // each, back to back.
  void PlanFixedParts(const std::vector<uint32_t>& pois, std::vector<uint8_t>* bytes,
                      std::vector<StreamRange>* ranges) const;
  void ReadPlanned(const std::vector<StreamRange>& ranges) const;
  void ReadValueItem(uint32_t column, uint32_t poi, std::vector<uint8_t>* bytes) const {
    columns_[column].ReadItem(poi, bytes);
  }
  // Removes the POI at (x, y) from the tree and frees its number; false when
  // none is there.
  bool Delete(int32_t x, int32_t y);
  void Flush();

 private:
  CPoiTable() = default;
  Node GetNode(uint32_t number);
  void PutNode(uint32_t number, const Node& node);
  uint32_t NewLeaf();
  void GetPoint(uint32_t poi, int32_t* x, int32_t* y);
  uint64_t CountNode(uint32_t number, const Box& box, const Box& query, int depth);

  CObjectStore* store_ = nullptr;
  Address address_;
  uint32_t root_ = 1;
  CFixedArray free_nodes_;
  CPagedArray nodes_;
  CPagedArray points_;
  CFixedArray fixed_;
  std::vector<CVarArray> columns_;
  CFixedArray free_pois_;
  std::vector<LayoutEntry> layout_;
};

}  // namespace poi
