/*
 * Keeps numbered byte streams inside one file of fixed-size blocks. After the last block sits a
 * block map that records the stream and place owning each block and each stream's length, followed
 * by an 8-byte word giving the map's position. Open reads and checks that map through LoadMap into
 * owners_, blocks_, lengths_ and the free lists, while Create starts empty. The first change cuts
 * the map off the file (BeginChange). SetStreamLength then hands out and takes back blocks, Read
 * and Write go through the store cache, and Close writes the cache back, appends a fresh map and
 * clears the header's writer flag.
 */
#include "block_store.h"

#include <cassert>
#include <cstring>

#include "bytes.h"
#include "core/error.h"
#include "storage_error.h"

namespace poi {
namespace {

// Rounds up to whole blocks: 5000 bytes in 4096-byte blocks need 2, and 0 bytes need none.
uint64_t BlocksFor(uint64_t length, uint32_t block_size) {
  return (length + block_size - 1) / block_size;
}

}  // namespace

BlockStore::BlockStore() = default;
BlockStore::~BlockStore() = default;

fw::CRef<BlockStore> BlockStore::Create(const std::string& path, std::string* error) {
  fw::CRef<BlockStore> store(new BlockStore());
  try {
    // A false return from Create gives null with `error` left untouched; only a StorageError fills
    // it.
    if (!store->file_.Create(path)) return nullptr;
  } catch (const StorageError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  store->cache_ = std::make_unique<StoreCache>(&store->file_, store->block_size_);
  // A new file has no old map to cut off, so changed_ starts true and BeginChange returns at once
  // for it; Close still writes a map.
  store->changed_ = true;
  return store;
}

fw::CRef<BlockStore> BlockStore::Open(const std::string& path, bool read_only, std::string* error) {
  fw::CRef<BlockStore> store(new BlockStore());
  try {
    store->file_.Open(path, read_only);
    const int version = store->file_.header().Version();
    if (version != static_cast<int>(kContainerVersion)) store->Damaged("not a version-3 POI file", -16);
    // The flag is only cleared at the end of Close, so a set flag means some writer has the file
    // open or never finished closing it.
    if (store->file_.header().writer_flag != 0) {
      RaiseStorageError(fw::kErrorFile, path + ": held by another writer");
    }
    if (!read_only) {
      // The writer marks the file before the map is read; Close clears the mark only after the new
      // map has been flushed.
      store->file_.header().writer_flag = 1;
      store->file_.WriteHeader();
    }
    store->LoadMap();
  } catch (const StorageError& e) {
    if (error) *error = e.what();
    // Abandon rather than Close, so no map or header is written back for a store that failed to
    // open.
    store->Abandon();
    return nullptr;
  }
  return store;
}

// Every map and range check ends here by throwing. Positions passed in count from after the
// header, so the header size is added to give the offset in the whole file.
void BlockStore::Damaged(const std::string& what, int64_t position) const {
  RaiseDataError(file_.path() + ": " + what + " (file offset " +
                 std::to_string(position + kContainerHeaderSize) + ")");
}

// The map is found from the end: the last 8 bytes hold its position. At that position come the
// block size and block count (4 bytes each), 8 bytes of stream and index per block, a 4-byte
// stream count and 4 bytes of length per stream. The minimum of 8 + 12 covers the trailer, the
// head and the stream count of a map with no blocks and no streams.
void BlockStore::LoadMap() {
  const int64_t length = file_.Length();
  if (length < 8 + 12) Damaged("too short for a block map", 0);
  uint8_t word[8];
  file_.Read(length - 8, word, 8);
  const uint64_t map = LoadU64(word);
  if (map > static_cast<uint64_t>(length - 8 - 12)) Damaged("block map position outside the file", length - 8);
  const int64_t map_end = length - 8;
  int64_t at = static_cast<int64_t>(map);
  // Each read is bounded by the trailer, so a corrupt count throws instead of reading into or past
  // the position word.
  auto read_block = [&](size_t count) {
    if (at + static_cast<int64_t>(count) > map_end) Damaged("block map runs past the trailer", at);
    std::vector<uint8_t> bytes(count);
    file_.Read(at, bytes.data(), count);
    at += static_cast<int64_t>(count);
    return bytes;
  };
  std::vector<uint8_t> head = read_block(8);
  block_size_ = LoadU32(head.data());
  const uint32_t count = LoadU32(head.data() + 4);
  if (block_size_ == 0 || block_size_ > kLargestBlockSize) Damaged("block size out of range", at - 8);
  // The map must start right after the last block: with 4096-byte blocks, a map at 12288 needs a
  // count of 3.
  if (map % block_size_ != 0 || map / block_size_ != count) Damaged("block count does not match the map position", at - 4);
  // The extra 4 bytes keep room for the stream count that follows the owner entries.
  if (static_cast<uint64_t>(map_end - at) < uint64_t{count} * 8 + 4) Damaged("block owners run past the trailer", at);
  const std::vector<uint8_t> owners = read_block(size_t{count} * 8);
  const uint32_t streams = LoadU32(read_block(4).data());
  if (static_cast<uint64_t>(map_end - at) < uint64_t{streams} * 4) Damaged("stream lengths run past the trailer", at);
  const int64_t lengths_at = at;
  const std::vector<uint8_t> lengths = read_block(size_t{streams} * 4);

  lengths_.resize(streams);
  uint64_t needed = 0;
  for (uint32_t s = 0; s < streams; ++s) {
    lengths_[s] = LoadU32(&lengths[size_t{s} * 4]);
    if (lengths_[s] != kFreeMark) needed += BlocksFor(lengths_[s], block_size_);
  }
  // Checked before any block list is built, so lists sized from the lengths never ask for more
  // blocks than the file has.
  if (needed > count) Damaged("stream lengths need more blocks than the file has", lengths_at);
  blocks_.resize(streams);
  for (uint32_t s = 0; s < streams; ++s) {
    if (lengths_[s] != kFreeMark) blocks_[s].assign(BlocksFor(lengths_[s], block_size_), kFreeMark);
  }
  owners_.resize(count);
  for (uint32_t k = 0; k < count; ++k) {
    const Owner o{LoadU32(&owners[size_t{k} * 8]), LoadU32(&owners[size_t{k} * 8 + 4])};
    owners_[k] = o;
    const int64_t entry_at = static_cast<int64_t>(map) + 8 + int64_t{k} * 8;
    // An entry free in both halves is a free block. Any other entry must name a live stream and a
    // place in it not yet taken, so two blocks can never claim one place.
    if (o.stream == kFreeMark && o.index == kFreeMark) {
      free_blocks_.push_back(k);
      continue;
    }
    if (o.stream >= streams || lengths_[o.stream] == kFreeMark) Damaged("block owned by no stream", entry_at);
    std::vector<uint32_t>& list = blocks_[o.stream];
    if (o.index >= list.size() || list[o.index] != kFreeMark) Damaged("block index does not fit its stream", entry_at);
    list[o.index] = k;
  }
  // Once all entries are read, every place of every live stream must have its block; a free length
  // marks a slot CreateStream can reuse.
  for (uint32_t s = 0; s < streams; ++s) {
    if (lengths_[s] == kFreeMark) {
      free_slots_.push_back(s);
      continue;
    }
    for (uint32_t b : blocks_[s]) {
      if (b == kFreeMark) Damaged("stream " + std::to_string(s) + " is missing a block", lengths_at + int64_t{s} * 4);
    }
  }
  opened_blocks_ = count;
  cache_ = std::make_unique<StoreCache>(&file_, block_size_);
  // The cache table spans every block the file length covers, the map's bytes included, until
  // BeginChange shrinks it to the opened blocks.
  cache_->SetTableSize(static_cast<uint32_t>(BlocksFor(static_cast<uint64_t>(length), block_size_)));
}

// Runs in full only once per store, before the first change to the map; later calls return at
// once.
void BlockStore::BeginChange() {
  assert(!file_.read_only() && "changing a file opened read-only");
  if (changed_) return;
  changed_ = true;
  // The old map and trailer are cut off here and written anew at close.
  cache_->SetTableSize(opened_blocks_);
  file_.SetLength(int64_t{opened_blocks_} * block_size_);
}

bool BlockStore::StreamExists(uint32_t stream) const {
  return stream < lengths_.size() && lengths_[stream] != kFreeMark;
}

uint32_t BlockStore::StreamLength(uint32_t stream) const {
  if (!StreamExists(stream)) Damaged("stream " + std::to_string(stream) + " does not exist", -16);
  return lengths_[stream];
}

// The most recently freed slot is reused before the stream table grows; either way the stream
// starts with length 0 and no blocks.
uint32_t BlockStore::CreateStream() {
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

// The blocks are freed first. Only the last slot leaves the table, so other streams keep their
// numbers: with streams 0 to 2, deleting 2 leaves two slots, while deleting 1 leaves slot 1 free.
void BlockStore::DeleteStream(uint32_t stream) {
  SetStreamLength(stream, 0);
  if (stream + 1 == lengths_.size()) {
    lengths_.pop_back();
    blocks_.pop_back();
  } else {
    lengths_[stream] = kFreeMark;
    free_slots_.push_back(stream);
  }
}

void BlockStore::SetStreamLength(uint32_t stream, uint32_t length) {
  // Called only for its check, which throws when the stream does not exist.
  StreamLength(stream);
  BeginChange();
  std::vector<uint32_t>& list = blocks_[stream];
  const size_t wanted = BlocksFor(length, block_size_);
  // Shrinking frees blocks from the stream's end, marks their owner entries free and drops their
  // cached copies.
  while (list.size() > wanted) {
    const uint32_t k = list.back();
    list.pop_back();
    owners_[k] = {kFreeMark, kFreeMark};
    free_blocks_.push_back(k);
    cache_->Drop(k);
  }
  // Growing reuses freed blocks first, the last freed first. Only when none is left does the file
  // grow by one block after the current last one, with a cache table slot to match.
  while (list.size() < wanted) {
    const uint32_t place = static_cast<uint32_t>(list.size());
    uint32_t k;
    if (!free_blocks_.empty()) {
      k = free_blocks_.back();
      free_blocks_.pop_back();
      owners_[k] = {stream, place};
    } else {
      k = static_cast<uint32_t>(owners_.size());
      owners_.push_back({stream, place});
      file_.SetLength(file_.Length() + block_size_);
      cache_->AddTableSlot();
    }
    list.push_back(k);
  }
  lengths_[stream] = length;
}

void BlockStore::CheckRange(uint32_t stream, uint32_t offset, uint32_t count) const {
  const uint32_t length = StreamLength(stream);
  // Written as two comparisons so offset + count cannot overflow. Example: length 100, offset 90,
  // count 20 fails, because 20 > 10.
  if (offset > length || count > length - offset) {
    Damaged("access to " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                " of stream " + std::to_string(stream) + " of length " + std::to_string(length),
            -16);
  }
}

void BlockStore::Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) {
  CheckRange(stream, offset, count);
  const std::vector<uint32_t>& list = blocks_[stream];
  auto* out = static_cast<uint8_t*>(buffer);
  // A long read takes whole blocks the cache does not hold straight from the
  // file, so loading a large array neither thrashes the cache nor copies twice.
  const bool bulk = count >= kBulkRead;
  while (count > 0) {
    const uint32_t in_block = offset % block_size_;
    const uint32_t n = std::min(count, block_size_ - in_block);
    const uint32_t place = offset / block_size_;
    const uint32_t block = list[place];
    // Only a piece that starts at a block's first byte and reads the whole block takes this path.
    if (bulk && n == block_size_ && !cache_->Holds(block)) {
      // Whole blocks that follow each other in the file go in one read.
      uint32_t run = 1;
      // Example with 4096-byte blocks: 12288 bytes whose places hold file blocks 5, 6 and 7, none
      // of them cached, become one 12288-byte read at 5 × 4096. A gap in the block numbers or a
      // cached block ends the run.
      while (count - run * block_size_ >= block_size_ && place + run < list.size() &&
             list[place + run] == block + run && !cache_->Holds(block + run)) {
        ++run;
      }
      file_.Read(int64_t{block} * block_size_, out, size_t{run} * block_size_);
      out += size_t{run} * block_size_;
      offset += run * block_size_;
      count -= run * block_size_;
      continue;
    }
    // Partial blocks, cached blocks and short reads are copied from the cache's copy of the block.
    std::memcpy(out, cache_->Get(block, false) + in_block, n);
    out += n;
    offset += n;
    count -= n;
  }
}

// BeginChange is not called here: a write stays inside the stream's current length, so the map
// does not change. The bytes go to the cache, and Close writes back everything the cache holds.
void BlockStore::Write(uint32_t stream, uint32_t offset, uint32_t count, const void* buffer) {
  assert(!file_.read_only() && "writing a file opened read-only");
  CheckRange(stream, offset, count);
  const std::vector<uint32_t>& list = blocks_[stream];
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const uint32_t in_block = offset % block_size_;
    const uint32_t n = std::min(count, block_size_ - in_block);
    // The last argument tells the cache whether this piece covers the whole block.
    std::memcpy(cache_->Get(list[offset / block_size_], true, n == block_size_) + in_block, in, n);
    in += n;
    offset += n;
    count -= n;
  }
}

void BlockStore::Close() {
  if (!file_.is_open()) return;
  try {
    if (!file_.read_only()) {
      cache_->WriteBackAll();
      if (changed_) {
        const uint32_t n = block_count();
        const uint32_t m = static_cast<uint32_t>(lengths_.size());
        // The map's size is head, owner entries, stream count, lengths and trailer; 3 blocks and 2
        // streams give 8 + 24 + 4 + 8 + 8 = 52 bytes.
        std::vector<uint8_t> map(8 + size_t{n} * 8 + 4 + size_t{m} * 4 + 8);
        uint8_t* p = map.data();
        StoreU32(p, block_size_);
        StoreU32(p + 4, n);
        p += 8;
        for (const Owner& o : owners_) {
          StoreU32(p, o.stream);
          StoreU32(p + 4, o.index);
          p += 8;
        }
        StoreU32(p, m);
        p += 4;
        for (uint32_t len : lengths_) {
          StoreU32(p, len);
          p += 4;
        }
        // The trailer records where the map starts, right after the last block, which is also
        // where it is written.
        StoreU64(p, uint64_t{n} * block_size_);
        file_.Write(int64_t{n} * block_size_, map.data(), map.size());
      }
      // The map must be on the file before the flag says the file is whole.
      file_.Flush();
      file_.header().writer_flag = 0;
      file_.WriteHeader();
    }
    file_.Close();
  } catch (const StorageError&) {
    file_.Abandon();
    throw;
  }
}

void BlockStore::Abandon() { file_.Abandon(); }

}  // namespace poi
