// Icons in memory: RGB565 pixels, and their conversion from the 32-bit
// bitmaps callers hand in (0x00RRGGBB, top-down).
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"

namespace poi {

// The largest side a bitmap may have; larger sizes are refused as damage.
inline constexpr int kLargestBitmapSide = 4096;

// Width, height and RGB565 pixels row by row from the top (red in bits
// 15-11, green 10-5, blue 4-0). Starts with count 0; hold it in a CRef.
class CPoiBitmap final : public fw::CRefObject {
 public:
  // A blank (all 0) bitmap; asserts on a side outside 1..kLargestBitmapSide.
  CPoiBitmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, uint16_t pixel) { pixels_[static_cast<size_t>(y) * width_ + x] = pixel; }
  const std::vector<uint16_t>& pixels() const { return pixels_; }
  std::vector<uint16_t>& pixels() { return pixels_; }

 private:
  ~CPoiBitmap() override = default;
  int width_;
  int height_;
  std::vector<uint16_t> pixels_;
};

// 0x00RRGGBB -> RGB565, each channel rounded: (c * max + 127) / 255.
uint16_t Rgb888To565(uint32_t rgb);
// RGB565 -> 0x00RRGGBB, each channel widened by repeating its high bits, so
// that Rgb888To565 gives the same pixel back.
uint32_t Rgb565To888(uint16_t pixel);

// True iff width x height is a size a bitmap may have.
bool IsBitmapSize(int width, int height);

// A bitmap of `width` x `height` from 32-bit pixels, resampled to
// `want_width` x `want_height` when the sizes differ. Null for a bad size.
fw::CRef<CPoiBitmap> BitmapFromRgb(int width, int height, const uint32_t* pixels, int want_width,
                                   int want_height);

// Catmull-Rom resampling (cubic convolution, a = -0.5) of each 5/6/5 channel
// over the 4x4 neighbourhood, borders clamped. Destination pixel (i, j)
// samples the source at (i * (sw - 1) / (dw - 1), j * (sh - 1) / (dh - 1)),
// stepping in single precision. A bitmap of the asked size comes back as an
// unchanged copy.
fw::CRef<CPoiBitmap> Resample(const CPoiBitmap& source, int width, int height);

// The pixels as 0x00RRGGBB, row by row from the top.
std::vector<uint32_t> ToRgb888(const CPoiBitmap& bitmap);

}  // namespace poi
