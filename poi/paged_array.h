// A write-back element cache over a FixedArray: pages of elements are read on
// first use and kept; changes and appends stay in memory until Flush, which
// sets the array's length and writes the changed pages. While a PagedArray
// holds an array, nothing else may use that array.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fixed_array.h"

namespace poi {

class PagedArray {
 public:
  PagedArray() = default;
  explicit PagedArray(FixedArray array);

  uint32_t Count() const { return count_; }
  uint32_t width() const { return array_.width(); }
  // Element i's bytes; i at or past Count() is a data error.
  const uint8_t* Get(uint32_t i) { return Locate(i, false); }
  uint8_t* Mutable(uint32_t i) { return Locate(i, true); }
  // Reads every page not yet in memory, in one pass over the array.
  void LoadAll();
  // Adds a zeroed element; returns its index.
  uint32_t Append();
  void Flush();
  FixedArray& array() { return array_; }

 private:
  struct Page {
    std::vector<uint8_t> bytes;
    bool dirty = false;
  };
  uint8_t* Locate(uint32_t i, bool dirty);
  Page& LoadPage(uint32_t page);

  FixedArray array_;
  uint32_t per_page_ = 1;
  uint32_t count_ = 0;
  uint32_t stored_count_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace poi
