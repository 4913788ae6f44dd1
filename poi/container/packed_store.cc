/*
 * Opens a packed, read-only POI container and serves stream reads from it. Open checks the header,
 * wraps the file's data area as a stream for the block reader, and builds a segment store over a
 * page cache that is shared with other stores using the same block size. The four writing methods
 * refuse. Reads run with storage errors turned into CStorageError, and the first read failure is
 * kept so that later calls report it again. Close releases the segment store, this store's share
 * of the cache and the file; Open's failure paths and the destructor both call it.
 */
#include "poi/container/packed_store.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "core/error.h"
#include "poi/container/storage_error.h"
#include "storage/block_stream.h"
#include "storage/data_error.h"

namespace poi {
namespace {

// The data area of the container file as a stream for the block reader.
class DataAreaStream final : public fw::CStream {
 public:
  explicit DataAreaStream(CContainerFile* file) : file_(file) {}
  int64_t Position() override { return position_; }
  int64_t Size() override { return file_->Length(); }
  void Seek(int64_t position) override { position_ = position; }
  void SetSize(int64_t) override {}
  int32_t Read(void* buffer, int32_t count) override {
    // Reads at the end come back short rather than failing: with a length of 100, position 90 and
    // count 32, n is 10. A position past the end gives 0, not a negative count.
    const int64_t n = std::clamp<int64_t>(file_->Length() - position_, 0, count);
    if (n > 0) file_->Read(position_, buffer, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
  }
  // Writes are dropped and the position does not move.
  int64_t Write(const void*, int32_t) override { return position_; }
  void Close() override {}

 private:
  ~DataAreaStream() override = default;
  CContainerFile* file_;
  int64_t position_ = 0;
};

// While alive, errors the storage readers raise become CStorageError instead
// of ending the process.
class ScopedErrorConversion {
 public:
  // The handler already in force is saved and put back by the destructor, so conversions can nest.
  ScopedErrorConversion() : previous_(fw::CurrentThreadErrorHandler()) {
    fw::InstallThreadErrorHandler(&Convert);
  }
  ~ScopedErrorConversion() { fw::InstallThreadErrorHandler(previous_); }

 private:
  static void Convert(uint32_t code) {
    // Data errors carry the reader's last message; any other code gets a generic text.
    RaiseStorageError(code, code == fw::kErrorData ? fw::LastDataError() : "storage error");
  }
  fw::ErrorHandler previous_;
};

std::mutex g_shared_lock;
// Only one cache is shared at a time. g_shared_users counts the stores holding it.
fw::CPageCache* g_shared = nullptr;  // owned by the stores that use it
int g_shared_users = 0;

fw::CRef<fw::CPageCache> AcquirePageCache(uint32_t block_size) {
  std::lock_guard<std::mutex> lock(g_shared_lock);
  if (g_shared && g_shared->PageSize() == block_size) {
    ++g_shared_users;
    return g_shared;
  }
  fw::CRef<fw::CPageCache> cache = fw::CPageCache::Create(block_size, kSharedPageCacheBytes);
  // A new cache is registered only when none is shared, so a store with a different block size
  // keeps a private cache.
  if (cache && !g_shared) {
    g_shared = cache.get();
    g_shared_users = 1;
  }
  return cache;
}

void ReleasePageCache(fw::CRef<fw::CPageCache>* cache) {
  std::lock_guard<std::mutex> lock(g_shared_lock);
  // Only the shared cache is counted down. At zero the pointer is cleared, so the next acquire
  // creates a fresh cache.
  if (cache->get() && cache->get() == g_shared && --g_shared_users == 0) g_shared = nullptr;
  cache->reset();
}

}  // namespace

fw::CPageCache* CPackedStore::SharedPageCache() {
  std::lock_guard<std::mutex> lock(g_shared_lock);
  return g_shared;
}

platform::Result<fw::CRef<CPackedStore>> CPackedStore::Open(const std::string& path) {
  fw::CRef<CPackedStore> store(new CPackedStore());
  // Closing the partial store releases any cache share and the file before the status is returned.
  auto damaged = [&](const std::string& why) {
    store->Close();
    return platform::Status(platform::StatusCode::kCorrupt, why, path);
  };
  try {
    // Held across the whole open so that reader errors surface as CStorageError and reach the
    // catch below.
    ScopedErrorConversion convert;
    store->file_.Open(path, true);
    if (store->file_.header().Version() != static_cast<int>(kContainerVersion) ||
        store->file_.header().writer_flag != 0 || store->file_.header().layout == 0) {
      return damaged("not a packed version-3 POI file");
    }
    platform::Result<fw::CRef<fw::CBlockStream>> blocks = fw::CBlockStream::Open(
        new DataAreaStream(&store->file_), fw::CNarrowString(path.c_str()), 0);
    if (!blocks.ok()) return damaged(blocks.status().message());
    store->block_size_ = (*blocks)->BlockSize();
    store->cache_ = AcquirePageCache(store->block_size_);
    // A null cache means Create failed for this block size.
    if (!store->cache_)
      return damaged("no page cache for blocks of " + std::to_string(store->block_size_) +
                     " bytes");
    platform::Result<fw::CRef<fw::CSegmentStore>> segments =
        fw::CSegmentStore::Open(*blocks, store->cache_);
    if (!segments.ok()) return damaged(segments.status().message());
    store->segments_ = std::move(*segments);
  } catch (const CStorageError& e) {
    store->Close();
    return e.status();
  }
  return store;
}

CPackedStore::~CPackedStore() { Close(); }

void CPackedStore::Refused(const char* what) const {
  assert(false && "packed POI files are read-only");
  RaiseStorageError(fw::kErrorFile, path() + ": cannot " + what + " a packed file");
}

uint32_t CPackedStore::CreateStream() { Refused("create a stream in"); }
void CPackedStore::DeleteStream(uint32_t) { Refused("delete a stream of"); }
void CPackedStore::SetStreamLength(uint32_t, uint32_t) { Refused("set a stream length of"); }
void CPackedStore::Write(uint32_t, uint32_t, uint32_t, const void*) { Refused("write"); }

// Gives -1 once the store is closed.
int64_t CPackedStore::LastStream() const { return segments_ ? segments_->HighestSegment() : -1; }

bool CPackedStore::StreamExists(uint32_t stream) const {
  return segments_ && segments_->Valid(stream);
}

void CPackedStore::CheckUsable() const {
  // Once a read met damage, every later one reports that first damage again:
  // the page it needed stays unreadable.
  if (!first_error_.empty()) RaiseDataError(first_error_);
  if (!segments_) RaiseDataError(path() + ": the file is closed");
}

uint32_t CPackedStore::StreamLength(uint32_t stream) const {
  CheckUsable();
  // A failure here propagates but is not recorded in first_error_.
  ScopedErrorConversion convert;
  int64_t start;
  uint32_t length;
  if (!segments_->Segment(stream, &start, &length)) {
    RaiseDataError(path() + ": stream " + std::to_string(stream) + " missing or outside the image");
  }
  return length;
}

void CPackedStore::Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) {
  CheckUsable();
  try {
    ScopedErrorConversion convert;
    if (!segments_->Read(stream, offset, count, buffer)) {
      RaiseDataError(path() + ": access to " + std::to_string(count) + " bytes at offset " +
                     std::to_string(offset) + " of stream " + std::to_string(stream) +
                     " outside it");
    }
  } catch (const CStorageError& e) {
    // CheckUsable runs before this try and raises any recorded error, so only the first failure
    // reaches here.
    first_error_ = e.what();
    throw;
  }
}

void CPackedStore::Close() {
  if (segments_) {
    segments_->Close();
    segments_.reset();
  }
  // cache_ may be empty when Open failed before acquiring one; ReleasePageCache then only resets
  // it.
  ReleasePageCache(&cache_);
  file_.Close();
}

}  // namespace poi
