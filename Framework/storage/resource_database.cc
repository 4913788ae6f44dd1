/*
 * Opens a read-only resource database over a stream by stacking three layers: a block stream, a
 * page cache sized from a budget, and a segment store. It then reads the database header, the
 * catalog record table and the catalog index. A name is resolved through the index to a catalog
 * record. That record's first two integer columns locate an entry header, and the header in turn
 * locates the entry's own table. String tables are checked only when opened, so one damaged entry
 * does not stop the others from being read.
 */
#include "storage/resource_database.h"

#include "platform/byte_order.h"
#include "platform/file_system.h"
#include "storage/data_error.h"
#include "storage/file_stream.h"
#include "storage/resource_db_format.h"

namespace fw {

using namespace resource_db;

platform::Status CResourceDatabase::Open(const CWideString& path, uint64_t cache_budget) {
  Close();
  CNarrowString narrow = WideToNarrow(path);
  CRef<CFileStream> file(new CFileStream(false));
  file->Open(narrow, false, true);
  if (file->Failed()) {
    return platform::ToStatus(file->LastStatus(), "cannot open the file", WideToUtf8(path));
  }
  return OpenStream(file, narrow, cache_budget);
}

platform::Status CResourceDatabase::OpenStream(CRef<CStream> file, const CNarrowString& name,
                                               uint64_t cache_budget) {
  Close();
  // refuse closes again, so a failed open never leaves part of the stack behind, and IsOpen is
  // false after any failure.
  auto refuse = [&](platform::Status status) {
    Close();
    return status;
  };
  auto fail = [&](const char* text, platform::StatusCode code = platform::StatusCode::kCorrupt) {
    return refuse(platform::Status(code, text, WideToUtf8(NarrowToWide(name))));
  };
  platform::Result<CRef<CBlockStream>> blocks = CBlockStream::Open(std::move(file), name, 0);
  if (!blocks.ok()) return refuse(blocks.status());
  blocks_ = std::move(*blocks);
  cache_ = CPageCache::Create(blocks_->BlockSize(), cache_budget);
  // Create refuses a block size that is not a power of two. It also refuses a budget that holds no
  // block, or more than 2^24 of them.
  if (!cache_)
    return fail("the cache budget holds no block", platform::StatusCode::kInvalidArgument);
  platform::Result<CRef<CSegmentStore>> store = CSegmentStore::Open(blocks_, cache_);
  if (!store.ok()) return refuse(store.status());
  store_ = std::move(*store);

  uint8_t unused[kUnusedBlockSize];
  // The unused block is read only to check that it is readable; its bytes are dropped.
  if (!store_->Read(0, 0, kDatabaseHeaderSize, header_) ||
      !store_->Read(0, kUnusedBlockOffset, kUnusedBlockSize, unused))
    return fail("database header unreadable");
  uint8_t table[kTableSize];
  if (!store_->Read({platform::LoadU32(header_ + 12), platform::LoadU32(header_ + 16)}, kTableSize,
                    table))
    return fail("catalog descriptor unreadable");
  platform::Result<CRef<CRecordTable>> catalog = CRecordTable::Load(
      store_.get(), {platform::LoadU32(table + 12), platform::LoadU32(table + 16)});
  if (!catalog.ok()) return refuse(catalog.status());
  catalog_ = std::move(*catalog);
  // EntryLocationOfRecord reads columns 0 and 1 as integers, so both must be integer columns.
  if (catalog_->ColumnCount() < 2 || !IsIntegerColumn(catalog_->ColumnType(0)) ||
      !IsIntegerColumn(catalog_->ColumnType(1)))
    return fail("catalog records are not locations");
  platform::Result<CRef<CTableIndex>> index = CTableIndex::Load(
      store_.get(), {platform::LoadU32(table + 20), platform::LoadU32(table + 24)},
      IndexKind::kCatalog);
  if (!index.ok()) return refuse(index.status());
  catalog_index_ = std::move(*index);
  read_only_ = true;
  return platform::Status();
}

CLocation CResourceDatabase::EntryLocationOfRecord(uint32_t record) {
  CLocation header{catalog_->Integer(record, 0), catalog_->Integer(record, 1)};
  uint8_t d[kEntryHeaderSize];
  // An unreadable entry header yields a none location; callers turn that into a status or a raised
  // error.
  if (!store_->Read(header, kEntryHeaderSize, d)) return {};
  return {platform::LoadU32(d + 12), platform::LoadU32(d + 16)};
}

bool CResourceDatabase::ContainsEntry(const CNarrowString& name) {
  return IsOpen() && catalog_index_->Find(name) >= 0;
}

CLocation CResourceDatabase::EntryTableLocation(const CNarrowString& name) {
  if (!IsOpen()) return {};
  int64_t record = catalog_index_->Find(name);
  if (record < 0) return {};
  CLocation at = EntryLocationOfRecord(static_cast<uint32_t>(record));
  if (at.IsNone()) RaiseDataError(store_->Name(), 0, "catalog entry header unreadable");
  return at;
}

platform::Result<CRef<CStringTable>> CResourceDatabase::OpenStringTable(const CNarrowString& name) {
  // Each table is checked here, when first asked for, not at open: an
  // unsound entry fails its own open and leaves the other tables usable.
  if (!IsOpen()) return platform::Status(platform::StatusCode::kUnavailable, "database not open");
  const int64_t record = catalog_index_->Find(name);
  if (record < 0)
    return platform::Status(platform::StatusCode::kNotFound, "no such entry",
                            WideToUtf8(NarrowToWide(store_->Name())));
  // This is checked here so that a bad index yields a status; Integer would raise for the same
  // record instead.
  if (static_cast<uint64_t>(record) >= catalog_->RecordCount())
    return DataErrorStatus(store_->Name(), -1, "catalog index names a missing record");
  const CLocation at = EntryLocationOfRecord(static_cast<uint32_t>(record));
  if (at.IsNone()) return DataErrorStatus(store_->Name(), -1, "catalog entry unreadable");
  return CStringTable::Load(store_.get(), at);
}

uint64_t CResourceDatabase::EntryCount() const { return IsOpen() ? catalog_index_->KeyCount() : 0; }

CNarrowString CResourceDatabase::EntryName(uint64_t k) { return catalog_index_->Key(k); }

// The index and the catalog go first because they keep the raw store pointer passed to their Load.
// The store is closed before the cache and block stream under it are released.
void CResourceDatabase::Close() {
  catalog_index_.reset();
  catalog_.reset();
  if (store_) store_->Close();
  store_.reset();
  cache_.reset();
  blocks_.reset();
  read_only_ = false;
}

}  // namespace fw
