/*
 * Converts pixels between 0x00RRGGBB and RGB565 and resizes RGB565 bitmaps by cubic convolution.
 * BitmapFromRgb converts at the source size and passes the result to Resample only when another
 * size is asked. Resample takes the source position of each destination row and column from
 * SamplePositions, weights a 4x4 neighbourhood with Kernel and filters each channel of kChannels
 * on its own.
 */
#include "poi/types/poi_bitmap.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace poi {
namespace {

// Where a channel sits in a 565 pixel: its shift, and its mask, which is also its largest value.
struct Channel {
  int shift;
  int max;
};
constexpr Channel kChannels[3] = {{11, 31}, {5, 63}, {0, 31}};

// The cubic convolution kernel with a = -0.5.
float Kernel(float d) {
  constexpr float kA = -0.5f;
  d = std::fabs(d);
  // At d = 0 this gives 1 and at d = 1 it gives 0, so a sample lying on a source pixel takes that
  // pixel alone.
  if (d <= 1.0f) return ((kA + 2.0f) * d - (kA + 3.0f)) * d * d + 1.0f;
  if (d < 2.0f) return ((kA * d - 5.0f * kA) * d + 8.0f * kA) * d - 4.0f * kA;
  return 0.0f;
}

// Source positions of each destination index along one axis.
std::vector<float> SamplePositions(int source, int destination) {
  std::vector<float> out(destination, 0.0f);
  // With one destination pixel the only position is 0; the step below would divide by zero.
  if (destination < 2) return out;
  const float step = static_cast<float>(source - 1) / static_cast<float>(destination - 1);
  float at = 0.0f;
  for (int i = 0; i < destination; ++i) {
    // Positions grow by repeated float addition, so rounding can carry the last one past source -
    // 1; the clamp keeps it in range. E.g. 32 to 16 steps by 31/15, about 2.067.
    out[i] = std::clamp(at, 0.0f, static_cast<float>(source - 1));
    at += step;
  }
  return out;
}

}  // namespace

CPoiBitmap::CPoiBitmap(int width, int height) : width_(width), height_(height) {
  assert(IsBitmapSize(width, height) && "bitmap size out of range");
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

bool IsBitmapSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kLargestBitmapSide && height <= kLargestBitmapSide;
}

uint16_t Rgb888To565(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<uint16_t>((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 |
                               (b * 31 + 127) / 255);
}

uint32_t Rgb565To888(uint16_t pixel) {
  const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

fw::CRef<CPoiBitmap> BitmapFromRgb(int width, int height, const uint32_t* pixels, int want_width,
                                   int want_height) {
  // A null pointer or either size outside 1..kLargestBitmapSide returns null before the
  // constructor, which would assert, is reached.
  if (!pixels || !IsBitmapSize(width, height) || !IsBitmapSize(want_width, want_height))
    return nullptr;
  fw::CRef<CPoiBitmap> bitmap(new CPoiBitmap(width, height));
  std::transform(pixels, pixels + static_cast<size_t>(width) * height, bitmap->pixels().begin(),
                 Rgb888To565);
  if (width == want_width && height == want_height) return bitmap;
  return Resample(*bitmap, want_width, want_height);
}

fw::CRef<CPoiBitmap> Resample(const CPoiBitmap& source, int width, int height) {
  fw::CRef<CPoiBitmap> out(new CPoiBitmap(width, height));
  if (width == source.width() && height == source.height()) {
    out->pixels() = source.pixels();
    return out;
  }
  const std::vector<float> xs = SamplePositions(source.width(), width);
  const std::vector<float> ys = SamplePositions(source.height(), height);
  auto clamp_x = [&](int x) { return std::clamp(x, 0, source.width() - 1); };
  auto clamp_y = [&](int y) { return std::clamp(y, 0, source.height() - 1); };
  for (int j = 0; j < height; ++j) {
    // y0 is the source row at or above the sample and the taps are rows y0-1..y0+2; e.g. ys = 2.4
    // gives kernel distances 1.4, 0.4, -0.6 and -1.6.
    const int y0 = static_cast<int>(std::floor(ys[j]));
    float wy[4];
    for (int k = 0; k < 4; ++k) wy[k] = Kernel(ys[j] - static_cast<float>(y0 - 1 + k));
    for (int i = 0; i < width; ++i) {
      const int x0 = static_cast<int>(std::floor(xs[i]));
      float wx[4];
      for (int k = 0; k < 4; ++k) wx[k] = Kernel(xs[i] - static_cast<float>(x0 - 1 + k));
      uint16_t pixel = 0;
      for (const Channel& c : kChannels) {
        float sum = 0.0f;
        for (int ky = 0; ky < 4; ++ky) {
          const int y = clamp_y(y0 - 1 + ky);
          for (int kx = 0; kx < 4; ++kx) {
            const int v = (source.At(clamp_x(x0 - 1 + kx), y) >> c.shift) & c.max;
            sum += wx[kx] * wy[ky] * static_cast<float>(v);
          }
        }
        // The kernel's negative lobes let sums fall below 0 or pass the channel maximum at hard
        // edges; clamping keeps the value inside its bits so it cannot spill into the next
        // channel.
        const int v = std::clamp(static_cast<int>(std::lround(sum)), 0, c.max);
        pixel = static_cast<uint16_t>(pixel | v << c.shift);
      }
      out->Set(i, j, pixel);
    }
  }
  return out;
}

std::vector<uint32_t> ToRgb888(const CPoiBitmap& bitmap) {
  std::vector<uint32_t> out(bitmap.pixels().size());
  std::transform(bitmap.pixels().begin(), bitmap.pixels().end(), out.begin(), Rgb565To888);
  return out;
}

}  // namespace poi
