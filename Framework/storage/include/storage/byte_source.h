// Byte sources: what the text tokenizer reads from.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "storage/file_stream.h"

namespace fw {

class CByteSource : public CRefObject {
 public:
  // Bytes delivered, at most `count`; 0 (or -1 after a failure) at the end.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual bool AtEnd() = 0;

 protected:
  ~CByteSource() override = default;
};

// Reads a shared byte array from its start.
class CMemorySource : public CByteSource {
 public:
  // Shares `bytes` (a string holds any bytes, NULs included).
  explicit CMemorySource(const CNarrowString& bytes) : bytes_(bytes) {}
  CMemorySource(const void* data, int32_t size) : bytes_(static_cast<const char*>(data), size) {}

  int32_t Read(void* buffer, int32_t count) override;
  bool AtEnd() override { return index_ == bytes_.Length(); }

 protected:
  ~CMemorySource() override = default;

 private:
  CNarrowString bytes_;
  int32_t index_ = 0;
};

// Reads an existing file from its start, for sequential access. The file is
// opened for reading only: readers never write through a source, and a
// source must read files of read-only folders and running programs too.
class CFileSource : public CByteSource {
 public:
  explicit CFileSource(const CNarrowString& path);

  // False when the file could not be opened (the source is then at its end).
  bool IsOpen() const { return stream_->IsOpen(); }
  int32_t Read(void* buffer, int32_t count) override { return stream_->Read(buffer, count); }
  bool AtEnd() override { return stream_->Position() == stream_->Size(); }
  void Close() { stream_->Close(); }

 protected:
  ~CFileSource() override = default;

 private:
  CRef<CBufferedFileStream> stream_;
};

}  // namespace fw
