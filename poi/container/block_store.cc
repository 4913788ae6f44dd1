/*
 * Keeps numbered byte streams inside a file of fixed-size blocks, with a block map and an 8-byte
 * trailer after the last block. A reader loads only the map's head and the stream lengths, then
 * resolves block owners on demand through a lazy block map and prefetches what it reads first. A
 * writer loads every owner entry into per-stream block lists and keeps a rollback journal of the
 * bytes it replaces. Large reads and batches of ranges are gathered into pieces and read in file
 * order, so nearby blocks share a single read.
 */
#include "poi/container/block_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/error.h"
#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

// Owner entries a reader's block map reads when made, and the data bytes
// from the start of the file a reader reads at open.
constexpr uint32_t kReaderFirstEntries = CLazyBlockMap::kOpenEntries;
constexpr int64_t kReaderFirstData = 16 * 1024;
// The bytes at the end of the file that a reader prefetches in one read at open.
constexpr int64_t kReaderTail = 2048;

// Rounds up to whole blocks: 5000 bytes in 4096-byte blocks need 2, and 0 bytes need none.
uint64_t BlocksFor(uint64_t length, uint32_t block_size) {
  return (length + block_size - 1) / block_size;
}

}  // namespace

CBlockStore::CBlockStore() = default;
CBlockStore::~CBlockStore() = default;

platform::Result<fw::CRef<CBlockStore>> CBlockStore::Create(const std::string& path,
                                                            uint32_t cache_bytes) {
  fw::CRef<CBlockStore> store(new CBlockStore());
  store->cache_bytes_ = cache_bytes;
  try {
    store->file_.Create(path);
  } catch (const CStorageError& e) {
    // The error's status becomes the result, so Create reports failure without throwing.
    return e.status();
  }
  store->cache_ =
      std::make_unique<CStoreCache>(&store->file_, store->block_size_, store->cache_bytes_);
  // A new file has no old map to cut off, so changed_ starts true and BeginChange returns at once.
  // No session is begun, so a created file has no journal.
  store->changed_ = true;
  return store;
}

platform::Result<fw::CRef<CBlockStore>> CBlockStore::Open(const std::string& path, bool read_only,
                                                          uint32_t cache_bytes,
                                                          std::unique_ptr<platform::File> opened,
                                                          const ContainerHeader* header) {
  fw::CRef<CBlockStore> store(new CBlockStore());
  store->cache_bytes_ = cache_bytes;
  try {
    store->file_.Open(path, read_only, std::move(opened), header);
    const int version = store->file_.header().Version();
    if (version != static_cast<int>(kContainerVersion))
      store->Damaged("not a version-3 POI file", -16);
    // The flag is cleared only near the end of Close, so a set flag means a writer has the file
    // open or never finished closing it.
    if (store->file_.header().writer_flag != 0) {
      RaiseStorageError(fw::kErrorFile, platform::Status(platform::StatusCode::kBusy,
                                                         "held by another writer", path));
    }
    // The map is checked before BeginSession, so a damaged file is refused before a journal is
    // started or the writer flag is set.
    store->LoadMap();
    if (!read_only) store->BeginSession();
  } catch (const CStorageError& e) {
    // Abandon also gives up a journal, if one was begun, before the status is returned.
    store->Abandon();
    return e.status();
  }
  return store;
}

// Positions passed in count from after the header, so the header size is added to report the
// offset in the whole file.
void CBlockStore::Damaged(const std::string& what, int64_t position) const {
  RaiseDataError(what, file_.path(), position + kContainerHeaderSize);
}

void CBlockStore::LoadMap() {
  const int64_t length = file_.Length();
  if (length < 8 + 12) Damaged("too short for a block map", 0);
  uint8_t word[8];
  // The trailer, the stream lengths and the last owner entries, which a
  // reader's lazy map looks at first, in one read.
  if (file_.read_only()) {
    // A file of 1000 bytes is prefetched whole; a larger one has only its last 2048 bytes
    // prefetched.
    const int64_t tail = std::min<int64_t>(length, kReaderTail);
    file_.Prefetch(length - tail, static_cast<size_t>(tail));
  }
  file_.Read(length - 8, word, 8);
  const uint64_t map = LoadU64(word);
  if (map > static_cast<uint64_t>(length - 8 - 12))
    Damaged("block map position outside the file", length - 8);
  const int64_t map_end = length - 8;
  const auto at = static_cast<int64_t>(map);
  // A reader's first reads: the map's head with the owner entries the lazy
  // map reads at once, and the start of the data, where the tables of a
  // file lie. One system read each rather than a read a KiB.
  if (file_.read_only()) file_.Prefetch(at, 8 + size_t{kReaderFirstEntries} * 8);
  file_.Read(at, word, 8);
  block_size_ = LoadU32(word);
  const uint32_t count = LoadU32(word + 4);
  // The map's head holds the block size and then the block count, 4 bytes each.
  if (block_size_ == 0 || block_size_ > kLargestBlockSize) Damaged("block size out of range", at);
  // The map must start right after the last block: with 4096-byte blocks, a map at 12288 needs a
  // count of 3.
  if (map % block_size_ != 0 || map / block_size_ != count)
    Damaged("block count does not match the map position", at + 4);
  const int64_t owners_at = at + 8;
  // The owner entries are not read here; the extra 4 bytes keep room for the stream count that
  // follows them.
  if (static_cast<uint64_t>(map_end - owners_at) < uint64_t{count} * 8 + 4)
    Damaged("block owners run past the trailer", owners_at);
  const int64_t streams_at = owners_at + int64_t{count} * 8;
  file_.Read(streams_at, word, 4);
  const uint32_t streams = LoadU32(word);
  const int64_t lengths_at = streams_at + 4;
  if (static_cast<uint64_t>(map_end - lengths_at) < uint64_t{streams} * 4)
    Damaged("stream lengths run past the trailer", lengths_at);
  std::vector<uint8_t> lengths(size_t{streams} * 4);
  file_.Read(lengths_at, lengths.data(), lengths.size());

  lengths_.resize(streams);
  uint64_t needed = 0;
  for (uint32_t s = 0; s < streams; ++s) {
    lengths_[s] = LoadU32(&lengths[size_t{s} * 4]);
    if (lengths_[s] != kFreeMark) needed += BlocksFor(lengths_[s], block_size_);
  }
  // Checked before any block list is built, so lists sized from the lengths never ask for more
  // blocks than the file has.
  if (needed > count) Damaged("stream lengths need more blocks than the file has", lengths_at);
  // block_count_ is the count a writer grows, while opened_blocks_ stays the count at open, where
  // BeginChange cuts the file.
  block_count_ = opened_blocks_ = count;
  cache_ = std::make_unique<CStoreCache>(&file_, block_size_, cache_bytes_);
  cache_->SetTableSize(
      static_cast<uint32_t>(BlocksFor(static_cast<uint64_t>(length), block_size_)));
  // A reader stops here with no block lists and no free lists, leaving owners to the lazy map. It
  // prefetches up to 16 KiB of the data start, or less when the map starts sooner.
  if (file_.read_only()) {
    file_.Prefetch(0, static_cast<size_t>(std::min<int64_t>(at, kReaderFirstData)));
    StartLazyMap(owners_at, count);
    return;
  }
  // A writer needs every owner at once, both to find free blocks and to rebuild the map at close.
  blocks_.resize(streams);
  for (uint32_t s = 0; s < streams; ++s) {
    if (lengths_[s] != kFreeMark) blocks_[s].assign(BlocksFor(lengths_[s], block_size_), kFreeMark);
  }
  ReadOwners(owners_at, count);
  // Every place of a live stream must have been filled by ReadOwners; a free length marks a slot
  // CreateStream can reuse.
  for (uint32_t s = 0; s < streams; ++s) {
    if (lengths_[s] == kFreeMark) {
      free_slots_.push_back(s);
      continue;
    }
    for (uint32_t b : blocks_[s]) {
      if (b == kFreeMark)
        Damaged("stream " + std::to_string(s) + " is missing a block", lengths_at + int64_t{s} * 4);
    }
  }
}

void CBlockStore::StartLazyMap(int64_t owners_at, uint32_t count) {
  // Reading all N owner entries at open costs more than the first query of a
  // large file; a reader needs only the blocks it touches.
  std::vector<uint32_t> stream_blocks(lengths_.size());
  // Free stream slots are marked kNoStream; every other stream carries its block count.
  for (size_t s = 0; s < lengths_.size(); ++s) {
    stream_blocks[s] = lengths_[s] == kFreeMark
                           ? CLazyBlockMap::kNoStream
                           : static_cast<uint32_t>(BlocksFor(lengths_[s], block_size_));
  }
  const int64_t lengths_at = owners_at + int64_t{count} * 8 + 4;
  lazy_ = std::make_unique<CLazyBlockMap>(
      count, std::move(stream_blocks),
      [this, owners_at](uint32_t first, uint32_t n, uint8_t* out) {
        // Reads n 8-byte owner entries starting at entry `first`, when the lazy map asks for them.
        file_.ReadExact(owners_at + int64_t{first} * 8, out, size_t{n} * 8);
      },
      [this, owners_at, lengths_at](const std::string& what, int64_t entry) {
        // A negative entry names a stream's length instead of an owner entry: -1 is stream 0 at
        // lengths_at, and -3 is stream 2 at lengths_at + 8.
        Damaged(what, entry < 0 ? lengths_at + (-1 - entry) * 4 : owners_at + entry * 8);
      });
}

void CBlockStore::ReadOwners(int64_t at, uint32_t count) {
  // In chunks: the owner entries of a large file need not sit in memory at once.
  constexpr uint32_t kChunk = 8192;
  // The buffer holds at most 8192 entries (64 KiB), and fewer when the file has fewer blocks.
  std::vector<uint8_t> chunk(size_t{std::min(count, kChunk)} * 8);
  for (uint32_t first = 0; first < count; first += kChunk) {
    const uint32_t n = std::min(kChunk, count - first);
    file_.Read(at + int64_t{first} * 8, chunk.data(), size_t{n} * 8);
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t k = first + j;
      const uint32_t stream = LoadU32(&chunk[size_t{j} * 8]);
      const uint32_t index = LoadU32(&chunk[size_t{j} * 8 + 4]);
      // An entry free in both halves is a free block. Any other entry must name a live stream and
      // a place in it not yet taken, so two blocks can never claim one place.
      if (stream == kFreeMark && index == kFreeMark) {
        free_blocks_.push_back(k);
        continue;
      }
      const int64_t entry_at = at + int64_t{k} * 8;
      if (stream >= lengths_.size() || lengths_[stream] == kFreeMark)
        Damaged("block owned by no stream", entry_at);
      std::vector<uint32_t>& list = blocks_[stream];
      if (index >= list.size() || list[index] != kFreeMark)
        Damaged("block index does not fit its stream", entry_at);
      list[index] = k;
    }
  }
}

// The journal is begun with the original 16 header bytes and the file length before the writer
// flag is written. saved_ holds one mark per block present at open, and BeforeOverwrite is
// registered for the bytes below the opened length.
void CBlockStore::BeginSession() {
  uint8_t original[16];
  file_.header().Serialize(original);
  const int64_t length = file_.Length();
  journal_ = std::make_unique<CRollbackJournal>();
  journal_->Begin(file_.path(), original, static_cast<uint64_t>(length), block_size_);
  saved_.assign(opened_blocks_, false);
  file_.Protect(length, [this] { BeforeOverwrite(); });
  file_.header().writer_flag = 1;
  file_.WriteHeader();
  // The flag just written is not yet known to be on disk; BeforeOverwrite syncs it the first time
  // old bytes are about to change.
  flag_synced_ = false;
}

void CBlockStore::BeforeOverwrite() {
  // The saved old bytes reach the disk before the file's own bytes are overwritten.
  journal_->MakeDurable();
  if (!flag_synced_) {
    // A clear flag over changed bytes would hide the journal from the next open.
    file_.SyncWritten();
    flag_synced_ = true;
  }
}

// Saves a whole block's old bytes under its file position and marks the block in saved_.
void CBlockStore::SaveBlockNow(uint32_t block) {
  // Not changed yet in this session, so the cache's copy, or the file's, is
  // the old one.
  const uint8_t* bytes = cache_->Find(block);
  if (!bytes) bytes = cache_->Get(block, false);
  journal_->Save(uint64_t{block} * block_size_, bytes, block_size_);
  saved_[block] = true;
}

void CBlockStore::BeginChange() {
  assert(!file_.read_only() && "changing a file opened read-only");
  if (changed_) return;
  changed_ = true;
  if (journal_) {
    // The old map and trailer, cut off below, go to the journal first.
    const int64_t from = int64_t{opened_blocks_} * block_size_;
    // The tail runs from the end of the last opened block to the end of the file, so it holds the
    // old map and trailer.
    std::vector<uint8_t> tail(static_cast<size_t>(file_.Length() - from));
    file_.Read(from, tail.data(), tail.size());
    journal_->Save(static_cast<uint64_t>(from), tail.data(), static_cast<uint32_t>(tail.size()));
  }
  // The old map and trailer are cut off here and written anew at close.
  cache_->SetTableSize(opened_blocks_);
  file_.SetLength(int64_t{opened_blocks_} * block_size_);
}

bool CBlockStore::StreamExists(uint32_t stream) const {
  return stream < lengths_.size() && lengths_[stream] != kFreeMark;
}

uint32_t CBlockStore::StreamLength(uint32_t stream) const {
  if (!StreamExists(stream)) Damaged("stream " + std::to_string(stream) + " does not exist", -16);
  return lengths_[stream];
}

uint32_t CBlockStore::CreateStream() {
  // The most recently freed slot is reused before the stream table grows; either way the stream
  // starts with length 0 and no blocks.
  BeginChange();
  if (!free_slots_.empty()) {
    const uint32_t s = free_slots_.back();
    free_slots_.pop_back();
    lengths_[s] = 0;
    return s;
  }
  lengths_.push_back(0);
  blocks_.emplace_back();
  return static_cast<uint32_t>(lengths_.size() - 1);
}

void CBlockStore::DeleteStream(uint32_t stream) {
  // The blocks are freed first. Only the last slot leaves the table, so other streams keep their
  // numbers: with streams 0 to 2, deleting 1 leaves slot 1 free.
  SetStreamLength(stream, 0);
  if (stream + 1 == lengths_.size()) {
    lengths_.pop_back();
    blocks_.pop_back();
  } else {
    lengths_[stream] = kFreeMark;
    free_slots_.push_back(stream);
  }
}

void CBlockStore::SetStreamLength(uint32_t stream, uint32_t length) {
  // Called only for its check, which throws when the stream does not exist.
  StreamLength(stream);
  BeginChange();
  std::vector<uint32_t>& list = blocks_[stream];
  const size_t wanted = BlocksFor(length, block_size_);
  // Freed blocks only join free_blocks_. SerializeMap rebuilds the owner entries from the stream
  // lists, so a freed block comes out as a free entry.
  while (list.size() > wanted) {
    const uint32_t k = list.back();
    list.pop_back();
    free_blocks_.push_back(k);
    cache_->Drop(k);
  }
  while (list.size() < wanted) {
    uint32_t k;
    // Freed blocks are reused first, the last freed first. Only when none is left does the file
    // grow by one block, numbered after every existing block, with a cache table slot to match.
    if (!free_blocks_.empty()) {
      k = free_blocks_.back();
      free_blocks_.pop_back();
    } else {
      k = block_count_++;
      file_.SetLength(file_.Length() + block_size_);
      cache_->AddTableSlot();
    }
    list.push_back(k);
  }
  lengths_[stream] = length;
}

void CBlockStore::CheckRange(uint32_t stream, uint32_t offset, uint32_t count) const {
  const uint32_t length = StreamLength(stream);
  // Written as two comparisons so offset + count cannot overflow. Example: length 100, offset 90,
  // count 20 fails, because 20 > 10.
  if (offset > length || count > length - offset) {
    Damaged("access to " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                " of stream " + std::to_string(stream) + " of length " + std::to_string(length),
            -16);
  }
}

void CBlockStore::Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) {
  CheckRange(stream, offset, count);
  auto* out = static_cast<uint8_t*>(buffer);
  // Short reads copy block by block through the cache, loading each block they touch.
  if (count < kBulkRead) {
    while (count > 0) {
      const uint32_t in_block = offset % block_size_;
      const uint32_t n = std::min(count, block_size_ - in_block);
      std::memcpy(out, cache_->Get(BlockOf(stream, offset / block_size_), false) + in_block, n);
      out += n;
      offset += n;
      count -= n;
    }
    return;
  }
  // Long reads skip loading the cache: uncached pieces are gathered and read straight into the
  // caller's buffer.
  pieces_.clear();
  GatherRange(stream, offset, count, out);
  ReadPieces();
}

void CBlockStore::ReadRanges(const std::vector<StreamRange>& ranges) {
  // All ranges are checked before any is gathered, because gathering copies cached pieces into the
  // buffers at once; a bad range therefore throws before any buffer is written.
  for (const StreamRange& r : ranges) CheckRange(r.stream, r.offset, r.count);
  pieces_.clear();
  for (const StreamRange& r : ranges) GatherRange(r.stream, r.offset, r.count, r.out);
  ReadPieces();
}

void CBlockStore::GatherRange(uint32_t stream, uint32_t offset, uint32_t count, uint8_t* out) {
  while (count > 0) {
    const uint32_t in_block = offset % block_size_;
    const uint32_t n = std::min(count, block_size_ - in_block);
    const uint32_t block = BlockOf(stream, offset / block_size_);
    if (const uint8_t* cached = cache_->Find(block)) {
      // The cache may hold changes the file does not have yet.
      std::memcpy(out, cached + in_block, n);
    } else {
      // Each piece records its block, where it starts in that block, its length and where its
      // bytes go.
      pieces_.push_back({block, in_block, n, out});
    }
    out += n;
    offset += n;
    count -= n;
  }
}

void CBlockStore::ReadPieces() {
  // A gap of other blocks up to this size costs less to read through than a
  // read of its own; one read covers at most kReadSpan bytes.
  constexpr uint64_t kReadGap = 16 * 1024;
  constexpr uint64_t kReadSpan = 256 * 1024;
  // In file order, so blocks lying near each other share a read whichever
  // stream or range they belong to.
  auto by_place = [](const Piece& a, const Piece& b) {
    return a.block != b.block ? a.block < b.block : a.in_block < b.in_block;
  };
  // The sort runs only when the pieces are out of order.
  if (!std::is_sorted(pieces_.begin(), pieces_.end(), by_place))
    std::sort(pieces_.begin(), pieces_.end(), by_place);
  const std::vector<Piece>& pieces = pieces_;
  for (size_t first = 0; first < pieces.size();) {
    size_t last = first;
    bool contiguous = true;
    while (last + 1 < pieces.size()) {
      const Piece& a = pieces[last];
      const Piece& b = pieces[last + 1];
      // Example with 4096-byte blocks: blocks 10 and 14 join, since 4 × 4096 = 16384 is within
      // 16384 + 4096, but 10 and 16 do not (24576). A group also ends before it would span more
      // than 256 KiB from its first block to its last, which is 64 blocks.
      if (uint64_t{b.block - a.block} * block_size_ > kReadGap + block_size_ ||
          uint64_t{b.block - pieces[first].block + 1} * block_size_ > kReadSpan) {
        break;
      }
      // One run of the file only where a ends its block and b starts the next.
      contiguous = contiguous && b.block == a.block + 1 && a.in_block + a.count == block_size_ &&
                   b.in_block == 0 && b.out == a.out + a.count;
      ++last;
    }
    const Piece& head = pieces[first];
    const int64_t start = int64_t{head.block} * block_size_;
    // A run that is unbroken in both file and output is read straight into the caller's buffer.
    // Example: byte 100 of block 10 to its end, then all of block 11, is one 8092-byte read at 10
    // × 4096 + 100. A lone piece always counts as such a run.
    if (contiguous) {
      const auto bytes = static_cast<size_t>(pieces[last].out + pieces[last].count - head.out);
      file_.Read(start + head.in_block, head.out, bytes);
    } else {
      // Otherwise the whole span of blocks is read into buffer_, which only ever grows, and each
      // piece is copied out of it.
      const size_t span = size_t{pieces[last].block - head.block + 1} * block_size_;
      if (buffer_.size() < span) buffer_.resize(span);
      file_.Read(start, buffer_.data(), span);
      for (size_t k = first; k <= last; ++k) {
        const Piece& p = pieces[k];
        std::memcpy(p.out, &buffer_[size_t{p.block - head.block} * block_size_ + p.in_block],
                    p.count);
      }
    }
    first = last + 1;
  }
}

void CBlockStore::Write(uint32_t stream, uint32_t offset, uint32_t count, const void* buffer) {
  assert(!file_.read_only() && "writing a file opened read-only");
  CheckRange(stream, offset, count);
  const std::vector<uint32_t>& list = blocks_[stream];
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const uint32_t in_block = offset % block_size_;
    const uint32_t n = std::min(count, block_size_ - in_block);
    const uint32_t block = list[offset / block_size_];
    // SaveBlock runs before the cache copy changes, because SaveBlockNow takes the cached bytes as
    // the block's old contents.
    SaveBlock(block);
    std::memcpy(cache_->Get(block, true, n == block_size_) + in_block, in, n);
    in += n;
    offset += n;
    count -= n;
  }
}

void CBlockStore::Close() {
  if (!file_.is_open()) return;
  try {
    if (!file_.read_only()) {
      cache_->WriteBackAll();
      if (changed_) {
        const std::vector<uint8_t> map = SerializeMap();
        // The map goes right after the last block, at block_count_ × block size, the position its
        // trailer records.
        file_.Write(int64_t{block_count_} * block_size_, map.data(), map.size());
      }
      // The blocks and the map reach the disk before the flag says the file
      // is whole, and the flag before the journal goes: a power cut on the
      // way leaves the flag and the journal, and the file is rolled back.
      file_.Sync();
      file_.header().writer_flag = 0;
      file_.WriteHeader();
      file_.SyncWritten();
      if (journal_) journal_->Finish();
    }
    file_.Close();
  } catch (const CStorageError&) {
    Abandon();
    throw;
  }
}

std::vector<uint32_t> CBlockStore::StreamBlocks(uint32_t stream) {
  // A writer returns its own list; a reader asks the lazy map place by place, which may read owner
  // entries from the file.
  if (!lazy_) return blocks_[stream];
  std::vector<uint32_t> blocks(BlocksFor(StreamLength(stream), block_size_));
  for (uint32_t place = 0; place < blocks.size(); ++place)
    blocks[place] = lazy_->Block(stream, place);
  return blocks;
}

std::vector<uint8_t> CBlockStore::SerializeMap() const {
  const uint32_t n = block_count_;
  const auto m = static_cast<uint32_t>(lengths_.size());
  // Head, owner entries, stream count, lengths and trailer: 3 blocks and 2 streams give 8 + 24 + 4
  // + 8 + 8 = 52 bytes.
  std::vector<uint8_t> map(8 + size_t{n} * 8 + 4 + size_t{m} * 4 + 8);
  StoreU32(map.data(), block_size_);
  StoreU32(map.data() + 4, n);
  uint8_t* owners = map.data() + 8;
  // Every entry starts as all 0xFF bytes; only blocks that some stream lists are then overwritten
  // with their stream and place.
  std::memset(owners, 0xFF, size_t{n} * 8);
  for (uint32_t s = 0; s < m; ++s) {
    for (uint32_t i = 0; i < blocks_[s].size(); ++i) {
      StoreU32(owners + size_t{blocks_[s][i]} * 8, s);
      StoreU32(owners + size_t{blocks_[s][i]} * 8 + 4, i);
    }
  }
  uint8_t* p = owners + size_t{n} * 8;
  StoreU32(p, m);
  p += 4;
  for (uint32_t len : lengths_) {
    StoreU32(p, len);
    p += 4;
  }
  StoreU64(p, uint64_t{n} * block_size_);
  return map;
}

void CBlockStore::Abandon() {
  // Used when an open or a close fails; it gives up both the file and any journal.
  file_.Abandon();
  if (journal_) journal_->Abandon();
}

}  // namespace poi
