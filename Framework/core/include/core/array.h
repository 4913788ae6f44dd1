// Growable arrays over a shared storage block.
//
// The storage block is one allocation from the block memory manager: a small
// header (capacity, the routine that releases the elements, a count of the
// arrays sharing it, header and data sizes) followed by the elements, which
// start value-initialised (zero for references, strings, pointers and plain
// records). An array refers to its block by the address of the first element.
// Growth doubles the capacity and copies the elements once.
//
// Removing and clearing do not destroy elements beyond the new count: they
// stay until overwritten or until the block is released, as references
// copied by assignment stay balanced that way.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/block_memory.h"
#include "core/ref_object.h"

namespace fw {

// The storage block behind every array.
struct CArrayStorage {
  using ReleaseRoutine = void (*)(CArrayStorage* block);

  uint32_t capacity;
  ReleaseRoutine release;  // destroys the elements; the block is freed after it
  int32_t count;           // arrays sharing the block
  uint32_t header_size;    // bytes before the release routine
  uint32_t data_size;      // bytes of element storage

  template <typename T>
  T* Elements() {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + ElementOffset<T>());
  }
  template <typename T>
  static constexpr size_t ElementOffset() {
    return (sizeof(CArrayStorage) + alignof(T) - 1) / alignof(T) * alignof(T);
  }
  template <typename T>
  static CArrayStorage* FromElements(T* elements) {
    return reinterpret_cast<CArrayStorage*>(reinterpret_cast<char*>(elements) - ElementOffset<T>());
  }

  // A block of `capacity` value-initialised elements, shared by one array.
  template <typename T>
  static CArrayStorage* Create(uint32_t capacity) {
    const size_t data = sizeof(T) * capacity;
    void* memory = MemoryAllocate(ElementOffset<T>() + data);
    auto* block = static_cast<CArrayStorage*>(memory);
    block->capacity = capacity;
    block->release = &ReleaseElements<T>;
    block->count = 1;
    block->header_size = sizeof(uint32_t);
    block->data_size = static_cast<uint32_t>(data);
    T* elements = block->Elements<T>();
    for (uint32_t i = 0; i < capacity; ++i) new (&elements[i]) T();
    return block;
  }

  void Acquire() { ++count; }
  // Drops one sharer; the last one releases the elements and frees the block.
  void Release() {
    if (--count == 0) {
      release(this);
      MemoryRelease(this);
    }
  }

 private:
  template <typename T>
  static void ReleaseElements(CArrayStorage* block) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      T* elements = block->Elements<T>();
      for (uint32_t i = 0; i < block->capacity; ++i) elements[i].~T();
    }
  }
};

// A growable array of T: object references (CRef), strings, plain pointers or
// small records. Held through CRef; starts with count 0.
template <typename T>
class CArray : public CRefObject {
 public:
  static constexpr uint32_t kInitialCapacity = 10;

  // `full` starts the count at the capacity (all elements value-initialised).
  explicit CArray(uint32_t capacity = kInitialCapacity, bool full = false) {
    if (capacity == 0) capacity = 1;
    elements_ = CArrayStorage::Create<T>(capacity)->template Elements<T>();
    count_ = full ? static_cast<int>(capacity) : 0;
  }

  // Inserts a copy before `index`; index == Count() appends.
  void Insert(int index, const T& element) {
    assert(index >= 0 && index <= count_ && "array index out of range");
    if (static_cast<uint32_t>(count_) == Capacity()) {
      const T copy = element;  // `element` may live in the old block
      Grow();
      InsertAt(index, copy);
      return;
    }
    InsertAt(index, element);
  }
  void Append(const T& element) { Insert(count_, element); }
  // The elements stay until overwritten or the array goes.
  void Clear() { count_ = 0; }
  void Remove(int index) {
    assert(index >= 0 && index < count_ && "array index out of range");
    for (int i = index; i + 1 < count_; ++i) elements_[i] = elements_[i + 1];
    --count_;
  }
  T& Element(int index) { return elements_[index]; }
  const T& Element(int index) const { return elements_[index]; }
  T& operator[](int index) { return elements_[index]; }
  const T& operator[](int index) const { return elements_[index]; }
  int Count() const { return count_; }
  uint32_t Capacity() const { return Storage()->capacity; }

  T* begin() { return elements_; }
  T* end() { return elements_ + count_; }
  const T* begin() const { return elements_; }
  const T* end() const { return elements_ + count_; }

 protected:
  ~CArray() override { Storage()->Release(); }

 private:
  CArrayStorage* Storage() const { return CArrayStorage::FromElements(elements_); }

  void InsertAt(int index, const T& element) {
    for (int i = count_; i > index; --i) elements_[i] = elements_[i - 1];
    elements_[index] = element;
    ++count_;
  }

  // Swaps in a block of twice the capacity holding copies of the elements.
  void Grow() {
    CArrayStorage* old = Storage();
    CArrayStorage* fresh = CArrayStorage::Create<T>(old->capacity * 2);
    T* target = fresh->Elements<T>();
    for (int i = 0; i < count_; ++i) target[i] = elements_[i];
    elements_ = target;
    old->Release();
  }

  T* elements_;
  int count_;
};

}  // namespace fw
