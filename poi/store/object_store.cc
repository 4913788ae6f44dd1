/*
 * Implements the object store on a stream store. Stream 0 holds the root record and the allocator
 * header, and the pool table names a free-list stream and a slot stream for each of the 31 size
 * classes. Allocate rounds a request up to its class, pops a slot offset from that class's free
 * list or extends its slot stream, and writes a record header holding the size that was asked for.
 * Free reads that size back to find the pool, then either shrinks the slot stream or pushes the
 * offset. Create needs an empty container; Open rebuilds pools_ from the table and checks it.
 */
#include "poi/store/object_store.h"

#include <cassert>

#include "poi/container/bytes.h"
#include "poi/container/storage_error.h"

namespace poi {
namespace {

// Root record: a 12-byte header plus the 8-byte user root address.
constexpr uint32_t kRootSize = 20;
constexpr uint32_t kAllocatorOffset = 20;
constexpr uint32_t kAllocatorSize = 16;
constexpr uint32_t kPoolEntrySize = 24;
constexpr uint32_t kPoolTableSize = kSizeClassCount * kPoolEntrySize;
static_assert(kPoolTableSize == 744);

// The record header: the record's own address, then its size.
void StoreHeader(uint8_t* bytes, Address own, uint32_t size) {
  own.Store(bytes);
  StoreU32(bytes + 8, size);
}

}  // namespace

Address Address::Load(const uint8_t* bytes) { return {LoadU32(bytes), LoadU32(bytes + 4)}; }

void Address::Store(uint8_t* bytes) const {
  StoreU32(bytes, stream);
  StoreU32(bytes + 4, offset);
}

int CObjectStore::SizeClass(int64_t n) {
  if (n < 0 || n > kLargestRecord) return -1;
  // Sizes 1..256 go in 16-byte steps to classes 0..15: 17 gives 16 / 16 = 1, class size 32. Size 0
  // shares class 0.
  if (n <= 256) return n == 0 ? 0 : static_cast<int>((n - 1) / 16);
  // Sizes 257..4096 go in 256-byte steps: 257 gives 1 + 15 = 16 (class size 512), and 4096 gives
  // 15 + 15 = 30.
  return static_cast<int>((n - 1) / 256) + 15;
}

uint32_t CObjectStore::ClassSize(int size_class) {
  assert(size_class >= 0 && size_class < kSizeClassCount && "no such size class");
  // Class 14 is 240 bytes and class 15 is 256, where the 256-byte steps begin.
  return size_class < 15 ? 16u * (size_class + 1) : 256u * (size_class - 14);
}

fw::CRef<CObjectStore> CObjectStore::Create(fw::CRef<CStreamStore> streams) {
  fw::CRef<CObjectStore> store(new CObjectStore(std::move(streams)));
  CStreamStore& s = *store->streams_;
  const uint32_t root = s.CreateStream();
  // The root has to be stream 0 because Open looks for it there.
  assert(root == 0 && "the object store needs a new container");
  // Stream 0 holds the root at 0 and the allocator at 20, 36 bytes in all.
  s.SetStreamLength(root, kRootSize + kAllocatorSize);
  store->WriteRoot();
  const uint32_t table = s.CreateStream();
  uint8_t allocator[kAllocatorSize];
  StoreHeader(allocator, {0, kAllocatorOffset}, kAllocatorSize);
  StoreU32(allocator + 12, table);
  s.Write(0, kAllocatorOffset, kAllocatorSize, allocator);
  s.SetStreamLength(table, kPoolTableSize);
  uint8_t entries[kPoolTableSize];
  for (int c = 0; c < kSizeClassCount; ++c) {
    // Streams are created in order, so on a new container class c gets free-list stream 2 + 2c and
    // slot stream 3 + 2c.
    const Pool pool{s.CreateStream(), s.CreateStream(), ClassSize(c)};
    uint8_t* e = entries + c * kPoolEntrySize;
    // Each entry's own address is its place in the table stream.
    StoreHeader(e, {table, c * kPoolEntrySize}, kPoolEntrySize);
    StoreU32(e + 12, pool.free_stream);
    StoreU32(e + 16, pool.slot_stream);
    StoreU32(e + 20, pool.class_size);
    store->pools_.push_back(pool);
  }
  s.Write(table, 0, kPoolTableSize, entries);
  return store;
}

fw::CRef<CObjectStore> CObjectStore::Open(fw::CRef<CStreamStore> streams) {
  fw::CRef<CObjectStore> store(new CObjectStore(std::move(streams)));
  CStreamStore& s = *store->streams_;
  const std::string& path = s.path();
  if (!s.StreamExists(0) || s.StreamLength(0) < kRootSize + kAllocatorSize) {
    RaiseDataError(path + ": no object store root");
  }
  uint8_t head[kRootSize + kAllocatorSize];
  s.Read(0, 0, sizeof head, head);
  // The user root sits after the root record's 12-byte header.
  store->user_root_ = Address::Load(head + 12);
  const uint32_t table = LoadU32(head + kAllocatorOffset + 12);
  if (!s.StreamExists(table) || s.StreamLength(table) < kPoolTableSize) {
    RaiseDataError(path + ": no pool table in stream " + std::to_string(table));
  }
  uint8_t entries[kPoolTableSize];
  s.Read(table, 0, kPoolTableSize, entries);
  for (int c = 0; c < kSizeClassCount; ++c) {
    const uint8_t* e = entries + c * kPoolEntrySize;
    const Pool pool{LoadU32(e + 12), LoadU32(e + 16), LoadU32(e + 20)};
    // Each entry must give the class size its index implies and two distinct streams that exist.
    if (pool.class_size != ClassSize(c) || !s.StreamExists(pool.free_stream) ||
        !s.StreamExists(pool.slot_stream) || pool.free_stream == pool.slot_stream) {
      RaiseDataError(path + ": pool " + std::to_string(c) + " of the pool table is damaged");
    }
    store->pools_.push_back(pool);
  }
  return store;
}

void CObjectStore::WriteRoot() {
  uint8_t root[kRootSize];
  StoreHeader(root, {0, 0}, kRootSize);
  user_root_.Store(root + 12);
  streams_->Write(0, 0, kRootSize, root);
}

void CObjectStore::SetUserRoot(Address root) {
  user_root_ = root;
  WriteRoot();
}

Address CObjectStore::Allocate(int64_t n) {
  const int c = SizeClass(n);
  if (c < 0) return {};
  const Pool& pool = pools_[c];
  CStreamStore& s = *streams_;
  uint32_t slot;
  const uint32_t free_length = s.StreamLength(pool.free_stream);
  // A non-empty free list is a stack: its last u32 is popped and the stream is cut by 4 bytes.
  if (free_length >= 4) {
    uint8_t word[4];
    s.Read(pool.free_stream, free_length - 4, 4, word);
    s.SetStreamLength(pool.free_stream, free_length - 4);
    slot = LoadU32(word);
    // The popped offset must be slot-aligned and inside the slot stream; a damaged list raises
    // here, after the pop.
    if (slot % pool.class_size != 0 || slot >= s.StreamLength(pool.slot_stream)) {
      RaiseDataError(s.path() + ": free list of pool " + std::to_string(c) + " names slot " +
                     std::to_string(slot) + " outside its pool");
    }
  } else {
    // With no free slot, the new slot goes at the end of the slot stream, which keeps every offset
    // a multiple of the class size.
    slot = s.StreamLength(pool.slot_stream);
    if (slot > UINT32_MAX - pool.class_size) RaiseDataError(s.path() + ": pool is full");
    s.SetStreamLength(pool.slot_stream, slot + pool.class_size);
  }
  const Address address{pool.slot_stream, slot};
  uint8_t header[kRecordHeaderSize];
  // The size written is n, not the class size; Free uses it to find the class again.
  StoreHeader(header, address, static_cast<uint32_t>(n));
  s.Write(address.stream, address.offset, kRecordHeaderSize, header);
  return address;
}

void CObjectStore::Free(Address address) {
  CStreamStore& s = *streams_;
  uint8_t header[kRecordHeaderSize];
  Read(address, kRecordHeaderSize, header);
  // The size in the header picks the pool; a record whose stream or alignment does not match that
  // pool raises.
  const int c = SizeClass(LoadU32(header + 8));
  if (c < 0 || pools_[c].slot_stream != address.stream ||
      address.offset % pools_[c].class_size != 0) {
    RaiseDataError(s.path() + ": freeing a record that no pool holds");
  }
  const Pool& pool = pools_[c];
  const uint32_t length = s.StreamLength(pool.slot_stream);
  // Freeing the last slot shrinks the slot stream instead of growing the free list: an 80-byte
  // slot at 80 in a 160-byte stream leaves a stream of 80 bytes.
  if (address.offset == length - pool.class_size) {
    s.SetStreamLength(pool.slot_stream, length - pool.class_size);
  } else {
    const uint32_t free_length = s.StreamLength(pool.free_stream);
    uint8_t word[4];
    StoreU32(word, address.offset);
    // The free list grows first, then the offset is written at its new top.
    s.SetStreamLength(pool.free_stream, free_length + 4);
    s.Write(pool.free_stream, free_length, 4, word);
  }
}

}  // namespace poi
