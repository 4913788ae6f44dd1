// The block container read as a stream of its decompressed content.
//
// A CBlockStream reads the container header, codec bitmap and length table
// once at open, then decodes blocks on demand. Reads must start at a block
// boundary and cover whole blocks (the last one may be short): the page
// cache, its reader, asks for one block at a time. Block offsets come from
// 64-block groups whose offset tables are expanded only while one of their
// blocks is among the 512 most recently used (see block_container_format.md).
//
// The file is read through two windows of kReadWindow bytes: a read outside
// both loads the one used less recently from that offset on (up to the
// file's end), so the header and tables come with the first blocks in one
// read, neighbouring blocks cost no further read, and a visit to the far end
// of the file (the segment table) does not drop the first window. Damaged blocks and short reads
// raise kErrorData (storage/data_error.h). Not thread-safe. Writing does nothing: the container is
// read-only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "storage/stream.h"

namespace fw {

class CBlockStream final : public CStream {
 public:
  static constexpr uint32_t kReadWindow = 16384;

  // Opens the container that starts at byte `base` of `file` (which stays
  // owned by the block stream). Fails with kCorrupt, `name` as the file and
  // the offset of the header field or table at fault, for a container that
  // is malformed or does not fit the file. `name` also labels data errors.
  static platform::Result<CRef<CBlockStream>> Open(CRef<CStream> file, const CNarrowString& name,
                                                   int64_t base = 0);

  int64_t Position() override { return position_; }
  int64_t Size() override { return static_cast<int64_t>(content_size_); }
  // No check: a later read clamps to the content.
  void Seek(int64_t position) override { position_ = position; }
  void SetSize(int64_t) override {}
  // Decodes whole blocks from a block boundary into `buffer`; returns the
  // bytes produced (the content's end shortens the last block).
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Write(const void*, int32_t) override { return position_; }
  // Drops the group tables and closes the file.
  void Close() override;

  uint8_t Version() const { return version_; }
  uint32_t BlockSize() const { return block_size_; }
  uint64_t BlockCount() const { return block_count_; }
  const CNarrowString& Name() const { return name_; }

  // File offset of block `i` (0..N; N gives the end of the last block).
  int64_t BlockOffset(uint64_t i);
  bool UsesBitLz(uint64_t i) const { return (codec_bits_[i / 32] >> (i % 32)) & 1; }
  uint32_t DecodedLength(uint64_t i) const;

  // For tests: blocks held by the offset LRU, and group tables loaded.
  uint32_t CachedBlocks() const;
  bool GroupLoaded(uint64_t group) const;
  uint64_t LoadedGroups() const;

 private:
  struct GroupTable;
  struct Group {
    int64_t start;
    GroupTable* table;
  };
  struct MapPage;

  CBlockStream() = default;
  ~CBlockStream() override;
  platform::Status ReadHeader(int64_t base);
  // `count` bytes at file offset `at`: in place in the window, or copied
  // into `fallback` when more than the window holds. Raises when the file
  // ends first.
  const uint8_t* ReadAt(int64_t at, uint32_t count, const char* what, uint8_t* fallback);
  void LoadGroup(uint64_t group, uint64_t block);
  int32_t MapGet(uint64_t block) const;
  void MapSet(uint64_t block, int32_t node);
  void MapErase(uint64_t block);
  void MoveToFront(int32_t node);
  void DecodeBlock(uint64_t i, const uint8_t* stored, uint32_t stored_length, uint8_t* out);
  void FreeTables();

  CRef<CStream> file_;
  CNarrowString name_;
  uint8_t version_ = 0;
  uint32_t block_size_ = 0;
  uint64_t content_size_ = 0;
  uint64_t block_count_ = 0;
  uint32_t cache_limit_ = 0;
  int64_t length_table_ = 0;
  int64_t end_of_blocks_ = 0;
  int64_t position_ = 0;

  uint32_t* codec_bits_ = nullptr;
  Group* groups_ = nullptr;
  uint64_t group_count_ = 0;

  // Block LRU: node arrays, most recently used at head_.
  int64_t* node_block_ = nullptr;
  int32_t* node_prev_ = nullptr;
  int32_t* node_next_ = nullptr;
  int32_t head_ = -1;
  int32_t tail_ = -1;
  uint32_t cached_ = 0;
  // Block number -> node, a page of 64 entries per group, freed when empty.
  MapPage** map_ = nullptr;

  uint8_t* stored_ = nullptr;  // one stored block larger than the window
  // Two windows of kReadWindow bytes, each taken on its first read; a read
  // outside both loads the one used less recently.
  struct Window {
    uint8_t* bytes = nullptr;
    int64_t start = 0;
    uint32_t length = 0;
  };
  Window windows_[2];
  uint8_t newer_window_ = 1;
  int64_t file_size_ = 0;
};

}  // namespace fw
