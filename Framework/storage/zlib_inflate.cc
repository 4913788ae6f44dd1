/*
 * Decompresses one zlib stream into a caller-sized buffer in a single libdeflate call and maps its
 * result onto InflateResult. *produced holds the output length. With the _ex call and non-null
 * counters, bytes after the stream and output shorter than capacity are accepted.
 */
#include "storage/zlib_inflate.h"

#include <libdeflate.h>

#include <memory>

namespace fw {

namespace {

// Deleter so unique_ptr frees the decompressor with libdeflate's own call.
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

InflateResult InflateZlib(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                          size_t* produced) {
  // About 10 KB of tables; one per thread, kept while the thread lives.
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor;
  // If allocation fails, it is retried on the next call. The early return leaves *produced unset.
  if (!decompressor) decompressor.reset(libdeflate_alloc_decompressor());
  if (!decompressor) return InflateResult::kOutOfMemory;
  size_t consumed = 0;
  *produced = 0;
  switch (libdeflate_zlib_decompress_ex(decompressor.get(), in, in_size, out, capacity, &consumed,
                                        produced)) {
    case LIBDEFLATE_SUCCESS:
      return InflateResult::kOk;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return InflateResult::kOutputTooSmall;
    case LIBDEFLATE_BAD_DATA:
      return InflateResult::kCorrupt;
    default:
      return InflateResult::kOther;
  }
}

}  // namespace fw
