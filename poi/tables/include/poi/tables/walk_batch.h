// A batch of the POIs a walk reached in one POI table, with their stored
// values read together.
//
// A walk meets POIs in tree order, which follows no order of the file; read
// one POI at a time, every value costs a file read of its own. A batch sorts
// its POIs by number and reads each value column (and the fixed parts) in one
// gathered read, so values lying near each other share file reads. The walk
// then hands the POIs out in its own order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "poi/tables/poi_table.h"

namespace poi {

class CWalkBatch {
 public:
  // The POIs of the batch, in walk order.
  std::vector<WalkHit>& hits() { return hits_; }
  const std::vector<WalkHit>& hits() const { return hits_; }

  // Reads, for every POI of the batch, the values at the layout entries
  // `wanted` of `table` (place -1: not stored). False, keeping nothing, when a
  // read fails or meets damaged data: the walk then reads each POI on its own
  // and meets the failure where it lies.
  bool ReadValues(const CPoiTable& table, const std::vector<LayoutEntry>& wanted);
  // The stored bytes of value w of hit k: the item of its value column, or
  // the fixed part from the value's place on. Empty when nothing is stored.
  std::span<const uint8_t> Bytes(size_t w, size_t k) const;

 private:
  struct Column {
    uint32_t place;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ends;
  };
  void Sort();
  // Plans the read of value column `place` for the batch unless an earlier
  // value asked for it; *index names it in columns_. False when its items are
  // damaged.
  bool PlanColumn(const CPoiTable& table, uint32_t place, size_t* index);

  std::vector<WalkHit> hits_;
  std::vector<uint32_t> sorted_;  // POI numbers, increasing
  std::vector<uint32_t> rank_;    // hit -> its place in sorted_
  std::vector<uint64_t> keys_;    // scratch for sorting
  std::vector<LayoutEntry> wanted_;
  std::vector<size_t> source_;  // wanted value -> index into columns_
  std::vector<Column> columns_;
  size_t column_count_ = 0;  // columns_ in use (the rest keep their memory)
  std::vector<uint8_t> fixed_;
  std::vector<StreamRange> ranges_;  // the batch's planned reads
  uint32_t fixed_width_ = 0;
};

}  // namespace poi
