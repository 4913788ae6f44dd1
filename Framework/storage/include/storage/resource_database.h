// The packed resource database: named string tables in one read-only file.
//
// Layers, bottom up: the file, the block container read as a stream
// (CBlockStream), the page cache, the segment store, and the tables reached
// from the database header: the catalog (entry name -> table) and the
// string tables it names. Each layer owns the one below; Close releases
// them top down. Nothing is ever written.
//
// Open refuses a file that cannot be opened or whose
// container or catalog is unsound: container tables outside the file, blocks
// longer than the block size, segment entries that run backwards or outside
// the content, bad column types, string pools with search trees. A string
// table is loaded and checked the same way when it is first asked for, so an
// open touches only the catalog and an unsound entry fails its own open.
// Blocks that do not decode raise kErrorData through the error entry
// (storage/data_error.h). Lookups never decompress more than the blocks on
// their path. Single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/block_stream.h"
#include "storage/page_cache.h"
#include "storage/segment_store.h"
#include "storage/string_table.h"
#include "storage/table_index.h"

namespace fw {

class CResourceDatabase final : public CRefObject {
 public:
  static constexpr uint64_t kDefaultCacheBudget = 0x100000;

  CResourceDatabase() = default;

  // Opens the database file at `path` for reading with `cache_budget` bytes
  // of pages. Fails with the file's own failure (kNotFound, kIoError, ...)
  // when it cannot be opened, kCorrupt (with what is unsound as the message)
  // when it is not sound, kInvalidArgument when the budget holds no block.
  platform::Status Open(const CWideString& path, uint64_t cache_budget);
  // Opens the database held by `file` (owned from now on) with
  // `cache_budget` bytes of pages; `name` labels errors.
  platform::Status OpenStream(CRef<CStream> file, const CNarrowString& name, uint64_t cache_budget);

  bool IsOpen() const { return catalog_index_ != nullptr; }
  bool ReadOnly() const { return read_only_; }

  bool ContainsEntry(const CNarrowString& name);
  // The entry's table location, or none when the name is absent.
  CLocation EntryTableLocation(const CNarrowString& name);
  // The string table entered under `name`, loaded and checked now. Fails
  // with kNotFound when no entry has that name, kCorrupt (the database's name
  // as the file) when the entry or its table is unsound, kUnavailable when
  // the database is not open.
  platform::Result<CRef<CStringTable>> OpenStringTable(const CNarrowString& name);

  // Catalog entries in name order, for listings.
  uint64_t EntryCount() const;
  CNarrowString EntryName(uint64_t k);

  CBlockStream* Blocks() const { return blocks_.get(); }
  CPageCache* Cache() const { return cache_.get(); }

  void Close();

 private:
  ~CResourceDatabase() override { Close(); }
  CLocation EntryLocationOfRecord(uint32_t record);

  CRef<CBlockStream> blocks_;
  CRef<CPageCache> cache_;
  CRef<CSegmentStore> store_;
  uint8_t header_[20] = {};
  CRef<CRecordTable> catalog_;
  CRef<CTableIndex> catalog_index_;
  bool read_only_ = false;
};

}  // namespace fw
