// The block layout of a POI file, the editable one.
//
// The data area holds N blocks of S bytes, then the block map, then an 8-byte
// trailer with the map's data position (always N * S):
//
//   u32 S, u32 N
//   N x (u32 stream, u32 index in the stream)   0xFFFFFFFF twice: free block
//   u32 M
//   M x u32 stream length                       0xFFFFFFFF: free slot
//
// Stream s is the blocks owned by s in the order of their index; a stream of
// length L owns exactly ceil(L / S) blocks. The map is rewritten at close only
// when the stream layout changed; the first such change of a session cuts the
// old map off the file. While a writer holds the file the header's writer
// flag is 1, so a reader refuses a file whose writer died.
//
// A writing session keeps a rollback journal (rollback_journal.h): the first
// change of each block that existed when the session began, and the old map
// before it is cut, save the old bytes there first, and they reach the disk
// before the file's are overwritten. Close makes the blocks and the map reach
// the disk, then the cleared writer flag, then removes the journal; a session
// that dies leaves the flag and the journal, and the next open rolls the
// file back (OpenContainer in poi_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"
#include "poi/container/container_file.h"
#include "poi/container/lazy_block_map.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/store_cache.h"
#include "poi/container/stream_store.h"

namespace poi {

inline constexpr uint32_t kDefaultBlockSize = 128;
inline constexpr uint32_t kLargestBlockSize = 1 << 20;
inline constexpr uint32_t kFreeMark = 0xFFFFFFFF;
// Reads of this many bytes or more take the blocks the cache does not hold
// straight from the file, so they neither thrash the cache nor copy twice.
inline constexpr uint32_t kBulkRead = 512;

class CBlockStore final : public CStreamStore {
 public:
  // A new, empty file at `path` (replacing any), open for writing; the
  // system's refusal otherwise. Tests give a smaller cache to make evictions
  // common.
  static platform::Result<fw::CRef<CBlockStore>> Create(const std::string& path,
                                                        uint32_t cache_bytes = kStoreCacheBytes);
  // Opens a block-layout file that passed CheckContainer; a status naming the
  // file and what is wrong (and where) when it cannot be opened or its map
  // does not fit the file.
  // A reader may hand in the file OpenCheckedForReading opened and the
  // header it read.
  static platform::Result<fw::CRef<CBlockStore>> Open(
      const std::string& path, bool read_only, uint32_t cache_bytes = kStoreCacheBytes,
      std::unique_ptr<platform::File> opened = nullptr, const ContainerHeader* header = nullptr);

  uint32_t CreateStream() override;
  void DeleteStream(uint32_t stream) override;
  int64_t LastStream() const override { return static_cast<int64_t>(lengths_.size()) - 1; }
  bool StreamExists(uint32_t stream) const override;
  uint32_t StreamLength(uint32_t stream) const override;
  void SetStreamLength(uint32_t stream, uint32_t length) override;
  void Read(uint32_t stream, uint32_t offset, uint32_t count, void* buffer) override;
  void Write(uint32_t stream, uint32_t offset, uint32_t count, const void* buffer) override;
  void ReadRanges(const std::vector<StreamRange>& ranges) override;
  bool IsPacked() const override { return false; }
  void Close() override;
  void Abandon() override;
  bool read_only() const override { return file_.read_only(); }
  const std::string& path() const override { return file_.path(); }

  uint32_t block_size() const { return block_size_; }
  uint32_t block_count() const { return block_count_; }
  // The blocks of `stream` in stream order, for tests and tools.
  std::vector<uint32_t> StreamBlocks(uint32_t stream);
  // The map of a file opened read-only, which finds blocks as they are first
  // needed (lazy_block_map.h); null for a writing session, which loads it all.
  const CLazyBlockMap* lazy_map() const { return lazy_.get(); }
  bool changed() const { return changed_; }

 private:
  // A block to be read from the file into `out`.
  struct Piece {
    uint32_t block;
    uint32_t in_block;
    uint32_t count;
    uint8_t* out;
  };

  CBlockStore();
  ~CBlockStore() override;
  void LoadMap();
  // The owner entries of a file opened read-only are read when needed.
  void StartLazyMap(int64_t owners_at, uint32_t count);
  uint32_t BlockOf(uint32_t stream, uint32_t place) {
    return lazy_ ? lazy_->Block(stream, place) : blocks_[stream][place];
  }
  // Starts the journal, then sets the writer flag.
  void BeginSession();
  void ReadOwners(int64_t at, uint32_t count);
  std::vector<uint8_t> SerializeMap() const;
  // Reads pieces_ with as few file reads as the gaps between their blocks
  // allow.
  void ReadPieces();
  void BeginChange();
  // Saves block k in the journal before its first change of the session.
  void SaveBlock(uint32_t block) {
    if (journal_ && block < opened_blocks_ && !saved_[block]) SaveBlockNow(block);
  }
  void SaveBlockNow(uint32_t block);
  // Before the file's old bytes are overwritten: the journal, and the writer
  // flag, on the disk.
  void BeforeOverwrite();
  void CheckRange(uint32_t stream, uint32_t offset, uint32_t count) const;
  // Copies what the cache holds of the range and adds the rest to pieces_.
  void GatherRange(uint32_t stream, uint32_t offset, uint32_t count, uint8_t* out);
  [[noreturn]] void Damaged(const std::string& what, int64_t position) const;

  CContainerFile file_;
  uint32_t block_size_ = kDefaultBlockSize;
  // The owner entries of the map follow from the block lists and are only
  // built again when the map is written.
  uint32_t block_count_ = 0;
  std::vector<uint32_t> lengths_;
  std::vector<std::vector<uint32_t>> blocks_;  // writing sessions
  std::unique_ptr<CLazyBlockMap> lazy_;        // read-only opens
  std::vector<uint32_t> free_blocks_;
  std::vector<uint32_t> free_slots_;
  uint32_t opened_blocks_ = 0;
  bool changed_ = false;
  uint32_t cache_bytes_ = kStoreCacheBytes;
  std::unique_ptr<CStoreCache> cache_;
  // The session's journal (writing sessions only), which blocks it holds,
  // and whether the writer flag has reached the disk.
  std::unique_ptr<CRollbackJournal> journal_;
  std::vector<bool> saved_;
  bool flag_synced_ = false;
  std::vector<Piece> pieces_;    // scratch for bulk reads
  std::vector<uint8_t> buffer_;  // scratch for reads across gaps
};

}  // namespace poi
