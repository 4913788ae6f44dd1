// The packed layout of a POI file, read-only. After the 16-byte header the
// data area is a block container (storage/block_container_format.md) whose
// decompressed image holds every stream back to back, then a directory of
// 16-byte entries (u64 start, u64 end), then a u64 trailer with the
// directory's position: the segment store of the resource database, whose
// reader serves both. Decompressed pages come from one process-wide 2 MiB
// page cache shared by the packed files of the block size it was built for;
// a file of another block size gets a cache of its own.
#pragma once

#include <string>

#include "platform/status.h"
#include "poi/container/container_file.h"
#include "poi/container/stream_store.h"
#include "storage/page_cache.h"
#include "storage/segment_store.h"

namespace poi {

inline constexpr uint64_t kSharedPageCacheBytes = 2097152;

class CPackedStore final : public CStreamStore {
 public:
  // Opens a packed file that passed CheckContainer; a status naming the file
  // and what is wrong when its container or directory is damaged.
  static platform::Result<fw::CRef<CPackedStore>> Open(const std::string& path);

  // Changing a packed file is a programming error.
  uint32_t CreateStream() override;
  void DeleteStream(uint32_t stream) override;
  int64_t LastStream() const override;
  bool StreamExists(uint32_t stream) const override;
  uint32_t StreamLength(uint32_t stream) const override;
  void SetStreamLength(uint32_t stream, uint32_t length) override;
  void Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) override;
  void Write(uint32_t stream, uint32_t offset, uint32_t count, const void* buffer) override;
  bool IsPacked() const override { return true; }
  void Close() override;
  void Abandon() override { Close(); }
  bool read_only() const override { return true; }
  const std::string& path() const override { return file_.path(); }

  uint32_t block_size() const { return block_size_; }
  fw::CPageCache* page_cache() const { return cache_.get(); }
  // The shared cache while a packed file uses it, else null.
  static fw::CPageCache* SharedPageCache();

 private:
  CPackedStore() = default;
  ~CPackedStore() override;
  [[noreturn]] void Refused(const char* what) const;
  void CheckUsable() const;

  CContainerFile file_;
  fw::CRef<fw::CPageCache> cache_;
  fw::CRef<fw::CSegmentStore> segments_;
  uint32_t block_size_ = 0;
  std::string first_error_;  // what the first damaged read met
};

}  // namespace poi
