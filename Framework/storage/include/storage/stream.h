// The byte stream every reader and writer of the installer works on.
//
// Positions and sizes are 64-bit. File streams, buffered file streams and the
// block stream of the resource database derive from it. A stream is used by
// one thread at a time.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"

namespace fw {

class CStream : public CRefObject {
 public:
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  virtual void Seek(int64_t position) = 0;
  // Truncates or extends.
  virtual void SetSize(int64_t size) = 0;
  // Bytes read (fewer at the end, 0 at the end), or -1 on failure.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // The new position.
  virtual int64_t Write(const void* buffer, int32_t count) = 0;
  virtual void Close() = 0;
  // File streams only; others ignore it.
  virtual void Open(const CNarrowString& /*path*/, bool /*sequential*/, bool /*read_only*/) {}

 protected:
  CStream() = default;
  ~CStream() override = default;
};

}  // namespace fw
