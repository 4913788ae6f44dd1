/*
 * Opens a stream whose last eight bytes give the position of a segment table, and reads numbered
 * segments out of the content before that table. Open reads that position, checks it against the
 * content size, and records where the table starts and the highest segment number. Segment reads
 * one entry of begin and end positions and checks it. Read checks a slice of one segment and then
 * reads it. Close has the page cache forget the content before closing it, then drops both.
 */
#include "storage/segment_store.h"

#include "platform/byte_order.h"
#include "storage/block_stream.h"
#include "storage/data_error.h"
#include "storage/resource_db_format.h"

namespace fw {

platform::Result<CRef<CSegmentStore>> CSegmentStore::Open(CRef<CStream> content,
                                                          CRef<CPageCache> cache) {
  CRef<CSegmentStore> store(new CSegmentStore);
  store->content_ = std::move(content);
  store->cache_ = std::move(cache);
  // The name comes from the stream itself only when the content is a block stream; otherwise
  // errors name it "content".
  auto* blocks = dynamic_cast<CBlockStream*>(store->content_.get());
  store->name_ = blocks ? blocks->Name() : CNarrowString("content");
  int64_t size = store->content_->Size();
  // Positions here are in the decompressed content, not the file: no offset.
  if (size < 8) return DataErrorStatus(store->name_, -1, "content too short for a segment table");
  uint8_t tail[8];
  store->ReadAt(size - 8, 8, tail);
  uint64_t table = platform::LoadU64(tail);
  if (table > static_cast<uint64_t>(size - 8))
    return DataErrorStatus(store->name_, -1, "segment table lies outside the content");
  store->table_ = static_cast<int64_t>(table);
  // This counts the whole entries between the table and the tail, less one: with 16-byte entries,
  // size 100 and table 60, (100 - 8 - 60) / 16 - 1 = 1 gives segments 0 and 1.
  store->highest_ = (size - 8 - store->table_) / resource_db::kSegmentEntrySize - 1;
  return store;
}

bool CSegmentStore::Segment(uint32_t segment, int64_t* start, uint32_t* length) {
  if (!Valid(segment)) return false;
  uint8_t entry[resource_db::kSegmentEntrySize];
  ReadAt(table_ + int64_t{segment} * resource_db::kSegmentEntrySize, sizeof entry, entry);
  uint64_t begin = platform::LoadU64(entry);
  uint64_t end = platform::LoadU64(entry + 8);
  // A segment must end at or before the table, and its length must fit the 32-bit result.
  if (begin > end || end > static_cast<uint64_t>(table_) || end - begin > 0xFFFFFFFFu) return false;
  *start = static_cast<int64_t>(begin);
  *length = static_cast<uint32_t>(end - begin);
  return true;
}

bool CSegmentStore::Read(uint32_t segment, uint32_t offset, uint32_t length, void* buffer) {
  int64_t start;
  uint32_t segment_length;
  if (!Segment(segment, &start, &segment_length)) return false;
  // The sum is taken in 64 bits, so an offset near 2^32 cannot wrap past the check.
  if (uint64_t{offset} + length > segment_length) return false;
  if (length > 0) ReadAt(start + offset, length, buffer);
  return true;
}

void CSegmentStore::Close() {
  if (content_) {
    // The cache forgets the stream while it is still open, before Close.
    if (cache_) cache_->Forget(content_.get());
    content_->Close();
    content_.reset();
  }
  cache_.reset();
}

}  // namespace fw
