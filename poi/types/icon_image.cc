/*
 * Turns a CPoiBitmap into stored icon bytes and back. EncodeIcon builds the run-length form and
 * falls back to raw unless run-length is strictly shorter; RunWord and RunPixel map between pixels
 * and run words. DecodeIcon checks the header, then fills a new bitmap from as many body bytes as
 * both the header total and the buffer allow, so short or damaged input gives a partial image.
 */
#include "icon_image.h"

#include <algorithm>

#include "poi/container/bytes.h"

namespace poi {
namespace {

// The count byte holds run length minus 2, so 255 means 257.
constexpr int kLongestRun = 257;

std::vector<uint8_t> Header(uint32_t format, const CPoiBitmap& bitmap, size_t total) {
  std::vector<uint8_t> out(kIconHeaderSize);
  StoreU32(&out[0], format);
  StoreU32(&out[4], static_cast<uint32_t>(total));
  StoreU32(&out[8], static_cast<uint32_t>(bitmap.width()));
  StoreU32(&out[12], static_cast<uint32_t>(bitmap.height()));
  return out;
}

// The run-length word of a pixel, without the run flag.
uint16_t RunWord(uint16_t pixel) {
  // Keeps bits 15-6 and moves blue from bits 4-0 up to 5-1, dropping green's lowest bit: 0xF81F
  // gives 0xF83E.
  return static_cast<uint16_t>((pixel & 0xFFC0) | (pixel & 0x1F) << 1);
}

uint16_t RunPixel(uint16_t word) {
  // Inverse of RunWord with bit 0 ignored; the dropped green bit comes back 0: 0xFFFF gives
  // 0xFFDF.
  return static_cast<uint16_t>((word & 0xFFC0) | ((word & 0xFF) >> 1 & 0x1F));
}

}  // namespace

std::vector<uint8_t> EncodeRawIcon(const CPoiBitmap& bitmap) {
  const size_t total = kIconHeaderSize + bitmap.pixels().size() * 2;
  std::vector<uint8_t> out = Header(kIconRaw, bitmap, total);
  out.resize(total);
  uint8_t* p = &out[kIconHeaderSize];
  for (uint16_t pixel : bitmap.pixels()) {
    StoreU16(p, pixel);
    p += 2;
  }
  return out;
}

std::vector<uint8_t> EncodeRunLengthIcon(const CPoiBitmap& bitmap) {
  std::vector<uint8_t> body;
  const std::vector<uint16_t>& pixels = bitmap.pixels();
  for (size_t i = 0; i < pixels.size();) {
    // Pixels that are equal after RunWord join a run even if their lowest green bits differ; runs
    // ignore row ends.
    const uint16_t word = RunWord(pixels[i]);
    size_t run = 1;
    while (run < kLongestRun && i + run < pixels.size() && RunWord(pixels[i + run]) == word) ++run;
    uint8_t entry[2];
    StoreU16(entry, static_cast<uint16_t>(word | (run > 1 ? 1 : 0)));
    body.insert(body.end(), entry, entry + 2);
    // A lone pixel costs 2 bytes, a run 3: 256 equal pixels make one entry with count 254, 19
    // bytes with the header.
    if (run > 1) body.push_back(static_cast<uint8_t>(run - 2));
    i += run;
  }
  std::vector<uint8_t> out = Header(kIconRunLength, bitmap, kIconHeaderSize + body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> EncodeIcon(const CPoiBitmap& bitmap) {
  std::vector<uint8_t> run_length = EncodeRunLengthIcon(bitmap);
  // Ties go to raw: 256 pixels with no equal neighbours take 16 + 512 bytes either way.
  if (run_length.size() < kIconHeaderSize + bitmap.pixels().size() * 2) return run_length;
  return EncodeRawIcon(bitmap);
}

fw::CRef<CPoiBitmap> DecodeIcon(const uint8_t* bytes, size_t size) {
  if (size < kIconHeaderSize) return nullptr;
  const uint32_t format = LoadU32(bytes), total = LoadU32(bytes + 4);
  const uint32_t width = LoadU32(bytes + 8), height = LoadU32(bytes + 12);
  // The bounds check comes before the int casts, so a huge stored u32 cannot turn negative.
  if (width > kLargestBitmapSide || height > kLargestBitmapSide ||
      !IsBitmapSize(static_cast<int>(width), static_cast<int>(height))) {
    return nullptr;
  }
  fw::CRef<CPoiBitmap> bitmap(new CPoiBitmap(static_cast<int>(width), static_cast<int>(height)));
  std::vector<uint16_t>& pixels = bitmap->pixels();
  const uint8_t* p = bytes + kIconHeaderSize;
  // Clamping total to between the header size and size keeps end inside the buffer and never
  // before p, whatever the header claims.
  const uint8_t* end = bytes + std::clamp<size_t>(total, kIconHeaderSize, size);
  if (format == kIconRaw) {
    // Pixels past the last whole pair of bytes keep the value the new bitmap gave them.
    for (size_t i = 0; i < pixels.size() && end - p >= 2; ++i, p += 2) pixels[i] = LoadU16(p);
  } else if (format == kIconRunLength) {
    size_t i = 0;
    while (i < pixels.size() && end - p >= 2) {
      const uint16_t word = LoadU16(p);
      p += 2;
      size_t run = 1;
      if (word & 1) {
        // A run flag with no count byte after it ends decoding.
        if (p == end) break;
        run = size_t{*p++} + 2;
      }
      // Clipped to the pixels left, so a long run cannot write past the bitmap.
      run = std::min(run, pixels.size() - i);
      std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(i), run, RunPixel(word));
      i += run;
    }
  }
  return bitmap;
}

}  // namespace poi
