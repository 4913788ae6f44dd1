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
#include "poi/types/poi_bitmap.h"
#include "poi/handle/poi_handle.h"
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

// Runs `body`; any exception becomes `failure`.
template <typename R, typename F>
R Guarded(R failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// The file of a live handle, else null.
poi::CPOIFile* FileOf(::CPOIFile* handle);

// A zero-terminated UTF-16 text; null is empty.
fw::CWideString WideOf(const char16_t* text);
BSTR NewBstr(const fw::CWideString& text);
// A copy of a live bitmap's pixels as an icon of `side` x `side` (resampled
// when its size differs); null for a null or unknown handle.
fw::CRef<poi::CPoiBitmap> IconOf(HBITMAP bitmap, int side);
HBITMAP NewBitmap(const poi::CPoiBitmap& bitmap);

}  // namespace tarsel
