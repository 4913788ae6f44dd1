// Numbered byte streams inside a POI file: the interface both layouts offer,
// so the object store above does not know which one it reads.
//
// Reads and writes must lie inside the stream's length; a range outside it
// (which only damaged data can ask for) raises a data error. Operations that
// change a packed (read-only) file are programming errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ref_object.h"

namespace poi {

// One range of a stream to read into `out`.
struct StreamRange {
  uint32_t stream;
  uint32_t offset;
  uint32_t count;
  uint8_t* out;
};

class CStreamStore : public fw::CRefObject {
 public:
  // The most recently freed slot, else a new one; length 0.
  virtual uint32_t CreateStream() = 0;
  virtual void DeleteStream(uint32_t stream) = 0;
  // -1 when there is none.
  virtual int64_t LastStream() const = 0;
  virtual bool StreamExists(uint32_t stream) const = 0;
  // Raises a data error for a stream that does not exist.
  virtual uint32_t StreamLength(uint32_t stream) const = 0;
  virtual void SetStreamLength(uint32_t stream, uint32_t length) = 0;
  virtual void Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) = 0;
  virtual void Write(uint32_t stream, uint32_t offset, uint32_t count, const void* buffer) = 0;
  // Reads several ranges, of any streams and in any order; a store may
  // gather them into fewer file reads than one per range.
  virtual void ReadRanges(const std::vector<StreamRange>& ranges) {
    for (const StreamRange& r : ranges) Read(r.stream, r.offset, r.count, r.out);
  }
  virtual bool IsPacked() const = 0;
  // Writes what is pending and closes the file. Nothing may be used after it.
  virtual void Close() = 0;
  // Closes the file without writing anything further (after a failure): a
  // file open for writing keeps its writer flag and is refused from then on.
  virtual void Abandon() = 0;
  virtual bool read_only() const = 0;
  virtual const std::string& path() const = 0;

 protected:
  ~CStreamStore() override = default;
};

}  // namespace poi
