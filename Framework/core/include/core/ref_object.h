// Reference-counted objects.
//
// Every framework object derives from CRefObject. A new object starts with
// count 0; the code that creates it stores it in a CRef, which makes the count
// 1. Every owning copy adds one; dropping the last one destroys the object.
// Destructors are protected in derived classes: objects die only through
// Release. Counts are not atomic: an object is used by one thread at a time.
// Memory comes from the block memory manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace fw {

class CRefObject {
 public:
  CRefObject(const CRefObject&) = delete;
  CRefObject& operator=(const CRefObject&) = delete;

  void Acquire() { ++count_; }
  // Drops one count; destroys the object when that was the last.
  void Release() {
    if (count_-- == 1) delete this;
  }
  int32_t RefCount() const { return count_; }

  static void* operator new(size_t bytes);
  static void operator delete(void* block);

 protected:
  CRefObject() = default;
  virtual ~CRefObject() = default;

 private:
  friend class CCleanupList;
  int32_t count_ = 0;
};

// An owning reference to a CRefObject (or null).
template <typename T>
class CRef {
 public:
  CRef() = default;
  CRef(std::nullptr_t) {}
  // Takes an owning count on `object` (a new object goes from 0 to 1).
  CRef(T* object) : object_(object) {
    if (object_) object_->Acquire();
  }
  CRef(const CRef& other) : CRef(other.object_) {}
  CRef(CRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  CRef(const CRef<U>& other) : CRef(other.get()) {}
  ~CRef() { reset(); }

  // Acquires the new target before releasing the old, so self-assignment is safe.
  CRef& operator=(const CRef& other) {
    if (other.object_) other.object_->Acquire();
    T* old = std::exchange(object_, other.object_);
    if (old) old->Release();
    return *this;
  }
  CRef& operator=(CRef&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }

  void reset() {
    if (T* old = std::exchange(object_, nullptr)) old->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const CRef& a, const CRef& b) { return a.object_ == b.object_; }

 private:
  T* object_ = nullptr;
};

// Creates a T and hands back the first owning reference (count 1).
template <typename T, typename... Args>
CRef<T> MakeRef(Args&&... args) {
  return CRef<T>(new T(std::forward<Args>(args)...));
}

// Objects destroyed at program end, in registration order (the string block
// caches register here). Not thread-safe: registration happens under the
// registering object's own lock.
class CCleanupList {
 public:
  // Keeps `object` (count untouched) until RunCleanup destroys it.
  static void Register(CRefObject* object);
  // Destroys every registered object, then the list itself.
  static void RunCleanup();
  static int Count();
};

}  // namespace fw
