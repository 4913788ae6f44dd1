// What the exported functions share: the handle behind a CPOIFile pointer,
// the registry of live handles and bitmaps, conversions between the
// interface's types and the library's, and the guard that keeps every
// failure on this side of the C interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/string.h"
#include "platform/status.h"
#include "poi/container/storage_error.h"
#include "poi/handle/poi_handle.h"
#include "poi/types/poi_bitmap.h"
#include "tarsel.h"

// The object a CPOIFile pointer designates.
struct CPOIFile {
  fw::CRef<poi::CPOIFile> file;
  fw::CWideString given_path;
};

struct TarselBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

namespace tarsel {

// Pointers handed out and not yet taken back, so that a stale or foreign
// pointer fails a call instead of being followed.
class CLiveSet {
 public:
  void Add(const void* p);
  // True when `p` was live (it is not any more).
  bool Remove(const void* p);
  bool Contains(const void* p) const;

 private:
  mutable std::mutex lock_;
  std::unordered_set<const void*> live_;
};

CLiveSet& LiveFiles();
CLiveSet& LiveBitmaps();

// The calling thread's last failure, as TarselLastError() gives it. Every
// export clears it on entry (Guarded does) and sets it where it fails.
void ClearError() noexcept;
void SetError(const std::string& message) noexcept;
void SetError(const platform::Status& status) noexcept;
// Sets the message and gives `value`: `return Failed(0, "why");`.
template <typename R, typename Why>
R Failed(R value, const Why& why) noexcept {
  SetError(why);
  return value;
}

// Runs `body` as an export: the last failure cleared first, any exception
// becoming `failure` with its message.
template <typename R, typename F>
R Guarded(R failure, F&& body) noexcept {
  ClearError();
  try {
    return body();
  } catch (const std::exception& e) {
    SetError(poi::StatusOf(e));
  } catch (...) {
    SetError("an unexpected failure");
  }
  return failure;
}

// The file of a live handle; else null, with the failure set.
poi::CPOIFile* FileOf(::CPOIFile* handle);
// The failure of a type number outside 0 .. count - 1.
std::string NoType(int type, uint32_t count);

// A zero-terminated UTF-16 text; null is empty.
fw::CWideString WideOf(const char16_t* text);
// A new BSTR; null, with the failure set, when memory runs out.
BSTR AllocBstr(const char16_t* text, unsigned int length) noexcept;
BSTR NewBstr(const fw::CWideString& text);
// Task memory (CoTaskMemFree frees it); null when memory runs out.
void* TaskAlloc(size_t size) noexcept;
// True for a live bitmap; else false, with the failure set.
bool LiveBitmap(HBITMAP bitmap);
// A new live bitmap holding a copy of the pixels (the size checked already).
HBITMAP MakeBitmap(int width, int height, const uint32_t* pixels);
// A copy of a live bitmap's pixels as an icon of `side` x `side` (resampled
// when its size differs); null for a null or unknown handle.
fw::CRef<poi::CPoiBitmap> IconOf(HBITMAP bitmap, int side);
HBITMAP NewBitmap(const poi::CPoiBitmap& bitmap);

}  // namespace tarsel
