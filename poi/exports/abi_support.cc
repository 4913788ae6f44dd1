// The interface's own helpers (BSTRs, task memory, bitmaps, BSTR arrays) and
// the shared pieces of export_support.h.
#include <cstdlib>
#include <cstring>

#include "export_support.h"

namespace tarsel {
namespace {

// A BSTR's block: the byte length, the units, a zero unit.
constexpr size_t kPrefix = sizeof(uint32_t);

struct BstrArrayHeader {
  size_t bytes;
  size_t pad;  // keeps the array 16-byte aligned
};

}  // namespace

void CLiveSet::Add(const void* p) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.insert(p);
}

bool CLiveSet::Remove(const void* p) {
  std::lock_guard<std::mutex> hold(lock_);
  return live_.erase(p) > 0;
}

bool CLiveSet::Contains(const void* p) const {
  std::lock_guard<std::mutex> hold(lock_);
  return live_.count(p) > 0;
}

CLiveSet& LiveFiles() {
  static CLiveSet* set = new CLiveSet();
  return *set;
}

CLiveSet& LiveBitmaps() {
  static CLiveSet* set = new CLiveSet();
  return *set;
}

poi::CPOIFile* FileOf(::CPOIFile* handle) {
  return handle && LiveFiles().Contains(handle) ? handle->file.get() : nullptr;
}

fw::CWideString WideOf(const char16_t* text) { return fw::CWideString(text); }

BSTR NewBstr(const fw::CWideString& text) {
  return SysAllocStringLen(text.Text(), static_cast<unsigned int>(text.Length()));
}

fw::CRef<poi::CPoiBitmap> IconOf(HBITMAP bitmap, int side) {
  if (!bitmap || !LiveBitmaps().Contains(bitmap)) return nullptr;
  return poi::BitmapFromRgb(bitmap->width, bitmap->height, bitmap->pixels.data(), side, side);
}

HBITMAP NewBitmap(const poi::CPoiBitmap& bitmap) {
  const std::vector<uint32_t> pixels = poi::ToRgb888(bitmap);
  return TarselCreateBitmap(bitmap.width(), bitmap.height(), pixels.data());
}

}  // namespace tarsel

using tarsel::Guarded;

extern "C" {

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  if (n > 0x7FFFFFF0u / 2) return nullptr;
  return SysAllocStringLen(text, static_cast<unsigned int>(n));
}

BSTR SysAllocStringLen(const char16_t* text, unsigned int length) {
  if (length > 0x7FFFFFF0u / 2) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(tarsel::kPrefix + (size_t{length} + 1) * 2));
  if (!block) return nullptr;
  const uint32_t bytes = length * 2;
  std::memcpy(block, &bytes, tarsel::kPrefix);
  auto* units = reinterpret_cast<char16_t*>(block + tarsel::kPrefix);
  if (text) {
    std::memcpy(units, text, bytes);
  } else {
    std::memset(units, 0, bytes);
  }
  units[length] = 0;
  return units;
}

unsigned int SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - tarsel::kPrefix, tarsel::kPrefix);
  return bytes / 2;
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - tarsel::kPrefix);
}

void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(void* block) { std::free(block); }

HBITMAP TarselCreateBitmap(int width, int height, const uint32_t* pixels) {
  if (!pixels || !poi::IsBitmapSize(width, height)) return nullptr;
  return Guarded<HBITMAP>(nullptr, [&] {
    auto* bitmap = new TarselBitmap{width, height, {pixels, pixels + static_cast<size_t>(width) * height}};
    tarsel::LiveBitmaps().Add(bitmap);
    return bitmap;
  });
}

int TarselGetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  if (!bitmap || !tarsel::LiveBitmaps().Contains(bitmap)) return 0;
  if (width) *width = bitmap->width;
  if (height) *height = bitmap->height;
  return 1;
}

int TarselGetBitmapPixels(HBITMAP bitmap, uint32_t* out) {
  if (!bitmap || !tarsel::LiveBitmaps().Contains(bitmap)) return 0;
  if (out) std::memcpy(out, bitmap->pixels.data(), bitmap->pixels.size() * sizeof(uint32_t));
  return 1;
}

int DeleteObject(HBITMAP bitmap) {
  if (!bitmap || !tarsel::LiveBitmaps().Remove(bitmap)) return 0;
  delete bitmap;
  return 1;
}

BSTR* TarselAllocBSTRArray(size_t count) {
  if (count > (SIZE_MAX - sizeof(tarsel::BstrArrayHeader)) / sizeof(BSTR)) return nullptr;
  const size_t bytes = count * sizeof(BSTR);
  auto* header = static_cast<tarsel::BstrArrayHeader*>(std::calloc(1, sizeof(tarsel::BstrArrayHeader) + bytes));
  if (!header) return nullptr;
  header->bytes = bytes;
  return reinterpret_cast<BSTR*>(header + 1);
}

int FreeBSTRArray(BSTR* array) {
  if (!array) return 0;
  auto* header = reinterpret_cast<tarsel::BstrArrayHeader*>(array) - 1;
  const size_t count = header->bytes / sizeof(BSTR);
  for (size_t i = 0; i < count; ++i) SysFreeString(array[i]);
  std::free(header);
  return 1;
}

}  // extern "C"
