// The pixel memory behind a surface.
//
// A top-down 16-bit 5-6-5 pixel array whose rows start on 4-byte boundaries:
// row bytes = width rounded up to an even number, times 2. The memory comes
// from the block memory manager, zero-filled (black); exhaustion raises the
// not-enough-memory error. The display layer presents a surface by reading
// this memory; nothing else owns it.
#pragma once

#include <cstdint>

#include "core/ref_object.h"

namespace fw {

class CSystemBitmap : public CRefObject {
 public:
  // A zero-filled bitmap; width and height must not be negative (a zero size
  // gives a bitmap without pixels).
  static CRef<CSystemBitmap> Create(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t RowBytes() const { return row_bytes_; }
  // First pixel of the top row; null for a zero-sized bitmap.
  uint16_t* Pixels() const { return pixels_; }

  static constexpr int32_t RowBytesFor(int32_t width) { return (width + (width & 1)) * 2; }

 protected:
  ~CSystemBitmap() override;

 private:
  CSystemBitmap(int32_t width, int32_t height);

  int32_t width_;
  int32_t height_;
  int32_t row_bytes_;
  uint16_t* pixels_ = nullptr;
};

}  // namespace fw
