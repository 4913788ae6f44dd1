// The vintage and copyright texts of layers, kept by some files. Header
// record, 32 bytes: record header, address of a fixed(4) entry array, address
// of a fixed(1) data array, u32 split L. Layer n owns entries 2n (vintage) and
// 2n + 1 (copyright); an entry packs (start in the data << L) | length. Texts
// are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "poi/store/fixed_array.h"

namespace poi {

class CLayerTextStore {
 public:
  CLayerTextStore() = default;
  static CLayerTextStore Create(CObjectStore* store, uint32_t split = 12);
  // Raises a data error for a header that describes no store.
  static CLayerTextStore Open(CObjectStore* store, Address address);

  Address address() const { return address_; }
  uint32_t split() const { return split_; }
  uint32_t Count() const { return entries_.Count(); }
  uint32_t DataLength() const { return data_.Count(); }
  // A text whose range lies outside the data is a data error.
  std::string Text(uint32_t entry) const;
  // Appends an entry for `text`, repacking first when the data would pass
  // what an entry can address. False, changing nothing, when the text is
  // longer than 2^L - 1 bytes or does not fit even after repacking.
  bool Append(const std::string& text);
  // Keeps each distinct text once, in ascending byte order, and points every
  // entry at its copy; both arrays are replaced.
  void Repack();

 private:
  uint32_t LengthMask() const { return (1u << split_) - 1; }
  uint32_t DataLimit() const { return static_cast<uint32_t>((uint64_t{1} << (32 - split_)) - 1); }
  void WriteHeader();

  CObjectStore* store_ = nullptr;
  Address address_;
  CFixedArray entries_;
  CFixedArray data_;
  uint32_t split_ = 12;
};

}  // namespace poi
