// Records and streams reached through persistent addresses.
//
// An Address is (stream, offset), stored as two u32, stream first;
// (0xFFFFFFFF, 0xFFFFFFFF) is null. Every record the allocator hands out
// starts with a 12-byte header: its own address and the size asked for.
//
// Stream 0 holds the root record at (0, 0) (header, then the user root
// address; 20 bytes) and the allocator header at (0, 20) (header, then the
// stream of the pool table; 16 bytes). The pool table holds 31 entries of 24
// bytes (header, u32 free-list stream, u32 slot stream, u32 class size) for
// the size classes 16, 32 .. 240 and 256, 512 .. 4096. Slot k of a pool lies
// at k * class in its slot stream; the free list is a stack of u32 slot
// offsets. A new store creates streams 0 (root), 1 (pool table) and the 31
// pairs of free-list and slot streams (2 .. 63).
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"
#include "poi/container/stream_store.h"

namespace poi {

inline constexpr uint32_t kNullWord = 0xFFFFFFFF;
inline constexpr uint32_t kRecordHeaderSize = 12;
inline constexpr int64_t kLargestRecord = 4096;
inline constexpr int kSizeClassCount = 31;

struct Address {
  uint32_t stream = kNullWord;
  uint32_t offset = kNullWord;

  bool IsNull() const { return stream == kNullWord && offset == kNullWord; }
  static Address Load(const uint8_t* bytes);
  void Store(uint8_t* bytes) const;
  friend bool operator==(const Address& a, const Address& b) {
    return a.stream == b.stream && a.offset == b.offset;
  }
};

class CObjectStore : public fw::CRefObject {
 public:
  // Builds the root and the allocator in a new, empty container.
  static fw::CRef<CObjectStore> Create(fw::CRef<CStreamStore> streams);
  // Reads the root and the allocator; raises a data error when they do not
  // describe a store.
  static fw::CRef<CObjectStore> Open(fw::CRef<CStreamStore> streams);

  Address user_root() const { return user_root_; }
  void SetUserRoot(Address root);

  // The null address when n is below 0 or above 4096.
  Address Allocate(int64_t n);
  void Free(Address address);
  // Index into the pool table of the class that holds n bytes, or -1.
  static int SizeClass(int64_t n);
  static uint32_t ClassSize(int size_class);

  void Read(Address address, uint32_t count, void* buffer) const {
    streams_->Read(address.stream, address.offset, count, buffer);
  }
  void Write(Address address, uint32_t count, const void* buffer) {
    streams_->Write(address.stream, address.offset, count, buffer);
  }
  CStreamStore& streams() const { return *streams_; }
  bool read_only() const { return streams_->read_only(); }
  void Close() { streams_->Close(); }
  void Abandon() { streams_->Abandon(); }

 private:
  struct Pool {
    uint32_t free_stream;
    uint32_t slot_stream;
    uint32_t class_size;
  };
  explicit CObjectStore(fw::CRef<CStreamStore> streams) : streams_(std::move(streams)) {}
  ~CObjectStore() override = default;
  void WriteRoot();

  fw::CRef<CStreamStore> streams_;
  Address user_root_;
  std::vector<Pool> pools_;
};

}  // namespace poi
