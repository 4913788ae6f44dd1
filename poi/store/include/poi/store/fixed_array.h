// A persistent array of equal-width elements: a 20-byte header record (record
// header, u32 element stream, u32 width) and the elements back to back in a
// stream of their own, so growing it never moves a record. A deleted array has
// stream and width 0xFFFFFFFF.
#pragma once

#include <cstdint>
#include <vector>

#include "poi/store/object_store.h"

namespace poi {

inline constexpr uint32_t kFixedArrayHeaderSize = 20;

class CFixedArray {
 public:
  CFixedArray() = default;
  static CFixedArray Create(CObjectStore* store, uint32_t width);
  // Raises a data error when `address` holds no usable array header or, when
  // `width` is not 0, one of another width.
  static CFixedArray Open(CObjectStore* store, Address address, uint32_t width = 0);

  bool is_open() const { return store_.get() != nullptr; }
  CObjectStore* store() const { return store_.get(); }
  Address address() const { return address_; }
  uint32_t width() const { return width_; }
  uint32_t stream() const { return stream_; }
  uint32_t Count() const;

  // Elements first .. first + n - 1; outside the array is a data error.
  void Read(uint32_t first, uint32_t n, void* buffer) const;
  // Several runs of elements at once, in increasing order; the store may
  // gather them into fewer file reads than one per run.
  struct Run {
    uint32_t first;
    uint32_t n;
    void* out;
  };
  void ReadRuns(const std::vector<Run>& runs) const;
  // The ranges ReadRuns would read, added to *ranges to be read later,
  // together with others, by ReadRanges.
  void AddRuns(const std::vector<Run>& runs, std::vector<StreamRange>* ranges) const;
  // Reads ranges of any streams of this array's store.
  void ReadRanges(const std::vector<StreamRange>& ranges) const;
  void Write(uint32_t first, uint32_t n, const void* buffer);
  void Append(uint32_t n, const void* buffer);
  // Opens a gap of n elements at `position` (undefined bytes; zeros at the end).
  void Insert(uint32_t position, uint32_t n);
  void Remove(uint32_t position, uint32_t n);
  // Sets the count; new elements hold undefined bytes.
  void Resize(uint32_t count);
  void Delete();

  // One 32-bit or address element (width 4 or 8).
  uint32_t GetU32(uint32_t index) const;
  void SetU32(uint32_t index, uint32_t value);
  Address GetAddress(uint32_t index) const;
  void SetAddress(uint32_t index, Address value);

 private:
  uint32_t ByteCount(uint32_t n) const;
  void CheckRange(uint32_t first, uint32_t n) const;
  void Move(uint32_t from, uint32_t to, uint32_t n);

  fw::CRef<CObjectStore> store_;
  Address address_;
  uint32_t stream_ = kNullWord;
  uint32_t width_ = 0;
};

}  // namespace poi
