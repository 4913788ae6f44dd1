// The interface's own helpers (BSTRs, task memory, bitmaps, BSTR arrays) and
// the shared pieces of export_support.h.
#include <cstdlib>
#include <cstring>

#include "export_support.h"

namespace tarsel {
namespace {

// A BSTR's block: the byte length, the units, a zero unit.
constexpr size_t kPrefix = sizeof(uint32_t);

// Header kept in front of each array from TarselAllocBSTRArray; the caller's pointer is `header +
// 1`, and FreeBSTRArray steps back one header to find it.
struct BstrArrayHeader {
  // Byte size of the entry area that follows; FreeBSTRArray divides it by sizeof(BSTR) to get the
  // count back.
  size_t bytes;
  size_t pad;  // keeps the array 16-byte aligned
};

}  // namespace

// Registers a pointer handed to a caller; adding one already present leaves the set unchanged.
void CLiveSet::Add(const void* p) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.insert(p);
}

// Erases under the lock, so when two threads remove one pointer at once, only one of them sees
// true.
bool CLiveSet::Remove(const void* p) {
  std::lock_guard<std::mutex> hold(lock_);
  return live_.erase(p) > 0;
}

bool CLiveSet::Contains(const void* p) const {
  std::lock_guard<std::mutex> hold(lock_);
  return live_.count(p) > 0;
}

// The set is made once on first use and never deleted, so it is not destroyed at program exit and
// stays usable by calls made during static destruction.
CLiveSet& LiveFiles() {
  static CLiveSet* set = new CLiveSet();
  return *set;
}

CLiveSet& LiveBitmaps() {
  static CLiveSet* set = new CLiveSet();
  return *set;
}

namespace {
// Each thread has its own message, so a failure on one thread never shows in another thread's
// TarselLastError().
thread_local std::string t_last_error;
}  // namespace

void ClearError() noexcept { t_last_error.clear(); }

void SetError(const std::string& message) noexcept {
  try {
    t_last_error = message;
  } catch (...) {
    t_last_error.clear();
  }
}

void SetError(const platform::Status& status) noexcept {
  try {
    SetError(status.ToString());
  } catch (...) {
    t_last_error.clear();
  }
}

poi::CPOIFile* FileOf(::CPOIFile* handle) {
  // Null is checked first, then membership, so a closed or foreign pointer is rejected before
  // `handle->file` is ever read.
  if (!handle) return Failed(nullptr, "no file handle (null)");
  if (!LiveFiles().Contains(handle))
    return Failed(nullptr, "not an open file handle (closed already, or never opened)");
  return handle->file.get();
}

// For example, type 5 in a file with one type gives "no type 5 (the file has 1 type)"; a count of
// 0 or 2 takes the plural.
std::string NoType(int type, uint32_t count) {
  return "no type " + std::to_string(type) + " (the file has " + std::to_string(count) +
         (count == 1 ? " type)" : " types)");
}

fw::CWideString WideOf(const char16_t* text) { return fw::CWideString(text); }

BSTR AllocBstr(const char16_t* text, unsigned int length) noexcept {
  // The limit keeps `length * 2` within uint32_t, so the byte count stored in the prefix cannot
  // wrap.
  if (length > 0x7FFFFFF0u / 2) return Failed(nullptr, "the text is too long for a BSTR");
  // Layout: 4-byte prefix, then `length` units, then one zero unit; for length 3 that is 4 + 8 =
  // 12 bytes, with 6 in the prefix.
  auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + (size_t{length} + 1) * 2));
  if (!block)
    return Failed(nullptr, "not enough memory for a text of " + std::to_string(length) + " units");
  const uint32_t bytes = length * 2;
  std::memcpy(block, &bytes, kPrefix);
  auto* units = reinterpret_cast<char16_t*>(block + kPrefix);
  if (text) {
    std::memcpy(units, text, bytes);
  } else {
    std::memset(units, 0, bytes);
  }
  units[length] = 0;
  // The caller gets the first unit, not the block start; SysStringLen and SysFreeString step back
  // kPrefix bytes to reach the prefix.
  return units;
}

BSTR NewBstr(const fw::CWideString& text) {
  return AllocBstr(text.Text(), static_cast<unsigned int>(text.Length()));
}

// A zero size is raised to 1 so that a request for nothing still yields a pointer that can be
// freed, not null.
void* TaskAlloc(size_t size) noexcept { return std::malloc(size ? size : 1); }

bool LiveBitmap(HBITMAP bitmap) {
  if (!bitmap) return Failed(false, "no bitmap (null)");
  if (!LiveBitmaps().Contains(bitmap))
    return Failed(false, "not a live bitmap (deleted already, or never made)");
  return true;
}

HBITMAP MakeBitmap(int width, int height, const uint32_t* pixels) {
  auto* bitmap =
      new TarselBitmap{width, height, {pixels, pixels + static_cast<size_t>(width) * height}};
  LiveBitmaps().Add(bitmap);
  return bitmap;
}

fw::CRef<poi::CPoiBitmap> IconOf(HBITMAP bitmap, int side) {
  // Unlike LiveBitmap, a null or unknown handle here sets no failure and yields a null icon.
  if (!bitmap || !LiveBitmaps().Contains(bitmap)) return nullptr;
  return poi::BitmapFromRgb(bitmap->width, bitmap->height, bitmap->pixels.data(), side, side);
}

HBITMAP NewBitmap(const poi::CPoiBitmap& bitmap) {
  const std::vector<uint32_t> pixels = poi::ToRgb888(bitmap);
  return MakeBitmap(bitmap.width(), bitmap.height(), pixels.data());
}

}  // namespace tarsel

using tarsel::Guarded;

extern "C" {

// Points into the calling thread's string; it changes when the next export on the same thread
// clears or sets the message.
const char* TarselLastError(void) { return tarsel::t_last_error.c_str(); }

const char* TarselVersion(void) { return TARSEL_VERSION; }

BSTR SysAllocString(const char16_t* text) {
  tarsel::ClearError();
  if (!text) return tarsel::Failed(nullptr, "no text (null)");
  size_t n = 0;
  while (text[n]) ++n;
  // Same limit as AllocBstr, checked on the size_t count so a very long text cannot be truncated
  // by the cast below.
  if (n > 0x7FFFFFF0u / 2) return tarsel::Failed(nullptr, "the text is too long for a BSTR");
  return tarsel::AllocBstr(text, static_cast<unsigned int>(n));
}

BSTR SysAllocStringLen(const char16_t* text, unsigned int length) {
  tarsel::ClearError();
  return tarsel::AllocBstr(text, length);
}

unsigned int SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  // Reads the byte count through memcpy from the prefix that AllocBstr wrote, just before the
  // first unit.
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - tarsel::kPrefix, tarsel::kPrefix);
  return bytes / 2;
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - tarsel::kPrefix);
}

void* CoTaskMemAlloc(size_t size) {
  tarsel::ClearError();
  void* block = tarsel::TaskAlloc(size);
  return block
             ? block
             : tarsel::Failed(nullptr, "not enough memory for " + std::to_string(size) + " bytes");
}

void CoTaskMemFree(void* block) { std::free(block); }

HBITMAP TarselCreateBitmap(int width, int height, const uint32_t* pixels) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    if (!pixels) return tarsel::Failed(nullptr, "no pixels (null)");
    if (!poi::IsBitmapSize(width, height)) {
      return tarsel::Failed(nullptr, "a bitmap of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels (each side is 1 to " +
                                         std::to_string(poi::kLargestBitmapSide) + ")");
    }
    return tarsel::MakeBitmap(width, height, pixels);
  });
}

int TarselGetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  tarsel::ClearError();
  // On a dead handle the outputs are left unchanged.
  if (!tarsel::LiveBitmap(bitmap)) return 0;
  if (width) *width = bitmap->width;
  if (height) *height = bitmap->height;
  return 1;
}

int TarselGetBitmapPixels(HBITMAP bitmap, uint32_t* out) {
  tarsel::ClearError();
  if (!tarsel::LiveBitmap(bitmap)) return 0;
  // `out` must have room for width times height entries; nothing checks its size.
  if (out) std::memcpy(out, bitmap->pixels.data(), bitmap->pixels.size() * sizeof(uint32_t));
  return 1;
}

int DeleteObject(HBITMAP bitmap) {
  tarsel::ClearError();
  // Remove must succeed too, so that if two calls race on one bitmap, only the one that took it
  // out of the set deletes it.
  if (!tarsel::LiveBitmap(bitmap) || !tarsel::LiveBitmaps().Remove(bitmap)) return 0;
  delete bitmap;
  return 1;
}

BSTR* TarselAllocBSTRArray(size_t count) {
  tarsel::ClearError();
  // Refuses any count whose byte size plus the header would exceed SIZE_MAX.
  if (count > (SIZE_MAX - sizeof(tarsel::BstrArrayHeader)) / sizeof(BSTR)) {
    return tarsel::Failed(nullptr, "too many entries for an array");
  }
  const size_t bytes = count * sizeof(BSTR);
  // calloc zeroes the entries, so slots the caller never fills stay null and FreeBSTRArray can
  // pass them to SysFreeString, which skips null.
  auto* header = static_cast<tarsel::BstrArrayHeader*>(
      std::calloc(1, sizeof(tarsel::BstrArrayHeader) + bytes));
  if (!header)
    return tarsel::Failed(nullptr, "not enough memory for an array of " + std::to_string(count));
  header->bytes = bytes;
  return reinterpret_cast<BSTR*>(header + 1);
}

int FreeBSTRArray(BSTR* array) {
  tarsel::ClearError();
  if (!array) return tarsel::Failed(0, "no array (null)");
  auto* header = reinterpret_cast<tarsel::BstrArrayHeader*>(array) - 1;
  const size_t count = header->bytes / sizeof(BSTR);
  // Each entry is freed as a BSTR, so the array owns its strings; a string freed elsewhere must be
  // set to null here first.
  for (size_t i = 0; i < count; ++i) SysFreeString(array[i]);
  std::free(header);
  return 1;
}

}  // extern "C"
