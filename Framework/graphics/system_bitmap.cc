/*
 * Creates reference-counted bitmaps of 16-bit pixels whose memory comes from the block allocator,
 * zero-filled on creation and returned in the destructor.
 */
#include "graphics/system_bitmap.h"

#include <cassert>
#include <cstring>

#include "core/block_memory.h"
#include "core/error.h"

namespace fw {

CRef<CSystemBitmap> CSystemBitmap::Create(int32_t width, int32_t height) {
  return CRef<CSystemBitmap>(new CSystemBitmap(width, height));
}

CSystemBitmap::CSystemBitmap(int32_t width, int32_t height)
    : width_(width), height_(height), row_bytes_(RowBytesFor(width)) {
  assert(width >= 0 && height >= 0 && "a bitmap cannot have a negative size");
  size_t bytes = size_t(row_bytes_) * size_t(height);
  // An empty bitmap (width or height 0) takes no memory and returns before the size check below.
  if (bytes == 0) return;
  // Far beyond any screen: treat as the memory it would take.
  if (width > 0x7FFF || height > 0x7FFF) RaiseError(kErrorNotEnoughMemory);
  pixels_ = static_cast<uint16_t*>(MemoryAllocate(bytes));
  std::memset(pixels_, 0, bytes);
}

CSystemBitmap::~CSystemBitmap() { MemoryRelease(pixels_); }

}  // namespace fw
