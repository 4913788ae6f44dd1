// A persistent list of variable-length items. Header record, 32 bytes:
//
//   12  record header
//    8  address of the offsets array (CFixedArray of u32, or u16 when short)
//    8  address of the data array (CFixedArray of the item element width)
//    1  short-offsets flag
//    3  zero
//
// The offsets array holds count + 1 offsets, the first 0; item i is the data
// elements offset[i] .. offset[i + 1] - 1. New arrays use u32 offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "poi/store/fixed_array.h"
#include "poi/store/paged_array.h"

namespace poi {

inline constexpr uint32_t kVarArrayHeaderSize = 32;

class CVarArray {
 public:
  CVarArray() = default;
  static CVarArray Create(CObjectStore* store, uint32_t element_width);
  // Raises a data error when `address` holds no usable header or, when
  // `element_width` is not 0, one whose data elements have another width.
  static CVarArray Open(CObjectStore* store, Address address, uint32_t element_width = 0);

  bool is_open() const { return data_.is_open(); }
  Address address() const { return address_; }
  uint32_t element_width() const { return data_.width(); }
  uint32_t Count() const;
  // In elements. An item whose offsets are out of order or past the data is a
  // data error.
  uint32_t ItemLength(uint32_t index) const;
  // The item's elements, element_width() bytes each.
  std::vector<uint8_t> ReadItem(uint32_t index) const;
  // The same into *bytes, reusing its storage.
  void ReadItem(uint32_t index, std::vector<uint8_t>* bytes) const;
  // The item as bytes (element width 1).
  std::string ReadText(uint32_t index) const;
  // The items `indexes` (in increasing order) in one gathered read, back to
  // back into *bytes; item k ends at (*ends)[k] bytes. False, reading no
  // item, when one lies outside the list or its data (reading that item on its
  // own raises the error); a failing read raises.
  bool ReadItems(const std::vector<uint32_t>& indexes, std::vector<uint8_t>* bytes,
                 std::vector<uint32_t>* ends) const;
  // ReadItems in two steps: sizes *bytes and *ends and adds the ranges that
  // fill *bytes to *ranges, for one later read with ranges of other arrays.
  // *bytes must not move until they are read.
  bool PlanItems(const std::vector<uint32_t>& indexes, std::vector<uint8_t>* bytes,
                 std::vector<uint32_t>* ends, std::vector<StreamRange>* ranges) const;
  // False, changing nothing, when short offsets cannot take the item.
  bool AppendItem(uint32_t n, const void* data);
  void SetItem(uint32_t index, uint32_t n, const void* data);
  void RemoveItem(uint32_t index);
  void Delete();
  // Keeps the offsets it reads in memory, a page at a time, until the next
  // change through this object (for lists read at random, such as
  // the value columns of POI tables). Nothing else may change the list
  // meanwhile.
  void CacheOffsets() { cache_offsets_ = true; }

 private:
  struct Span {
    uint32_t start;
    uint32_t length;
  };
  Span Locate(uint32_t index) const;
  // The offsets of item `index` (< Count()) and of the next, unchecked.
  void ItemOffsets(uint32_t index, uint32_t* start, uint32_t* end) const;
  uint32_t Offset(uint32_t index) const;
  void SetOffset(uint32_t index, uint32_t value);
  // Adds `delta` (mod 2^32) to offsets first .. count.
  void ShiftOffsets(uint32_t first, uint32_t delta);

  Address address_;
  CFixedArray offsets_;
  CFixedArray data_;
  bool short_offsets_ = false;
  void ForgetOffsets() const { offset_cache_.reset(); }
  // Offset k through the cache (k <= Count()).
  uint32_t CachedOffset(uint32_t k) const;
  CPagedArray& OffsetCache() const;

  bool cache_offsets_ = false;
  mutable std::unique_ptr<CPagedArray> offset_cache_;  // null: nothing read yet
  // The item looked up last.
  mutable uint32_t memo_index_ = kNullWord;
  mutable Span memo_{0, 0};
};

}  // namespace poi
