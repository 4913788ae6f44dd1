// A pool of strings: an offsets array (16- or 32-bit) and a characters
// array; string k is the bytes from offset k to offset k + 1, without a
// terminator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/segment_store.h"

namespace fw {

// An array that fills one segment: element k at start + k * element size.
struct CArrayView {
  int64_t start = 0;
  uint32_t element_size = 0;
  uint64_t count = 0;
  // Reads the array descriptor at `at`. False for a missing or unsound
  // segment or an element size of 0.
  bool Load(CSegmentStore* store, const CLocation& at);
};

class CStringPool final : public CRefObject {
 public:
  // Loads the pool whose header is at `header`. Fails with kCorrupt for a
  // pool that names a search tree, an offset width that does not match its
  // array, or arrays that cannot be read.
  static platform::Result<CRef<CStringPool>> Load(CSegmentStore* store, const CLocation& header);

  // Entries of the offsets array: one more than the strings.
  uint64_t OffsetCount() const { return offsets_.count; }
  uint64_t StringCount() const { return offsets_.count ? offsets_.count - 1 : 0; }
  bool WideOffsets() const { return offsets_.element_size == 4; }

  // String k copied into `buffer` (zero-terminated, grown as needed);
  // returns its length. Raises kErrorData for a string number beyond the
  // pool or offsets that leave the characters array.
  uint32_t Fetch(uint64_t k, std::string& buffer);
  // String k in place when it lies in one page; otherwise copied into
  // `buffer`. Valid until the pool or its cache is used again.
  std::string_view View(uint64_t k, std::string& buffer);
  CNarrowString String(uint64_t k);

 private:
  CStringPool() = default;
  ~CStringPool() override = default;
  // Checks string k and remembers its start and length.
  void Locate(uint64_t k);

  CSegmentStore* store_ = nullptr;  // borrowed: the table's owner keeps it
  CArrayView offsets_;
  CArrayView chars_;
  // The last string looked up.
  uint64_t last_number_ = UINT64_MAX;
  uint32_t last_start_ = 0;
  uint32_t last_length_ = 0;
  std::string buffer_;  // strings that cross pages
};

}  // namespace fw
