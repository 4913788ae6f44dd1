// A write-back element cache over a CFixedArray: pages of elements are read on
// first use and kept; changes and appends stay in memory until Flush, which
// sets the array's length and writes the changed pages. While a CPagedArray
// holds an array, nothing else may use that array.
//
// Pages come on demand, so a short task reads only the pages it touches. An
// array read at random all over (the quadtree and its coordinates) may ask
// for whole passes: once demand has read about as much as one pass over the
// whole array would cost, the rest comes in that pass, since a workload that
// touched that much will touch the rest, where scattered reads cost more.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "poi/container/sparse_table.h"
#include "poi/store/fixed_array.h"

namespace poi {

class CPagedArray {
 public:
  CPagedArray() = default;
  enum class Loading { kOnDemand, kOnDemandThenWhole };
  // Pages of `page_bytes` (rounded down to whole elements, at least one).
  explicit CPagedArray(CFixedArray array, Loading loading = Loading::kOnDemand,
                       uint32_t page_bytes = kDefaultPageBytes);
  // Small pages: tree walks touch scattered elements, and a page costs its
  // blocks to load.
  static constexpr uint32_t kDefaultPageBytes = 1024;

  uint32_t Count() const { return count_; }
  uint32_t width() const { return array_.width(); }
  // Element i's bytes; i at or past Count() is a data error.
  const uint8_t* Get(uint32_t i) { return Locate(i, false); }
  uint8_t* Mutable(uint32_t i) { return Locate(i, true); }
  // Reads the pages not yet in memory that hold elements e .. e + n - 1 for
  // each e of `elements` (in increasing order), in one gathered read.
  void LoadPagesOf(const std::vector<uint32_t>& elements, uint32_t n);
  // Reads every page not yet in memory.
  void LoadAll();
  // Adds a zeroed element; returns its index.
  uint32_t Append();
  void Flush();
  CFixedArray& array() { return array_; }

 private:
  uint8_t* Locate(uint32_t i, bool dirty) {
    if (i >= count_) OutOfRange(i);
    const uint32_t page = i / per_page_;
    uint8_t* bytes = pages_.Get(page);
    if (!bytes) bytes = LoadPage(page);
    if (dirty) dirty_[page] = 1;
    return bytes + size_t{i % per_page_} * array_.width();
  }
  [[noreturn]] void OutOfRange(uint32_t i) const;
  uint8_t* LoadPage(uint32_t page);
  // Counts pages read on demand; true when a whole pass is due.
  bool Demand(size_t pages);
  // Reads `pages` (in increasing order, none in memory) in one gathered read.
  void ReadPages(const std::vector<uint32_t>& pages);
  // Room for one more page, taken in the order pages come in, so the memory
  // in use grows with the pages read rather than with the array.
  uint8_t* NewPage();

  CFixedArray array_;
  uint32_t per_page_ = 1;
  uint32_t count_ = 0;
  uint32_t stored_count_ = 0;
  bool whole_when_busy_ = false;
  size_t demand_ = 0;             // pages read on demand
  CSparseTable<uint8_t*> pages_;  // null: not read yet
  CSparseTable<uint8_t> dirty_;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  uint32_t chunk_used_ = 0;  // pages taken from the last chunk
};

}  // namespace poi
