// The inflate the block container and the package archive use, against
// zlib's one-shot decompression on the same bytes: both must accept the same
// streams and produce the same output.
//
// Input: two bytes of output room (little-endian, plus one: the readers
// never offer none, and zlib decodes into a byte of its own when given
// none), a mode byte, then the data. Mode bit 0 clear: the data is the
// stream. Set: the data is compressed by zlib at level (mode >> 1) % 10 and
// then damaged, each of the next (mode >> 5) bytes pairs naming a position
// to flip bits at, so most inputs are deflate streams with a few faults deep
// inside (neither library is instrumented, so random bytes rarely get far).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "storage/zlib_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t capacity = (data[0] | data[1] << 8) + 1u;
  const unsigned mode = data[2];
  data += 3;
  size -= 3;

  std::vector<uint8_t> stream;
  if (mode & 1) {
    const size_t flips = mode >> 5;
    const size_t spec = flips * 2 < size ? flips * 2 : size;
    uLongf packed = compressBound(size - spec);
    stream.resize(packed);
    if (compress2(stream.data(), &packed, data + spec, size - spec,
                  static_cast<int>((mode >> 1) % 10)) != Z_OK)
      return 0;
    stream.resize(packed);
    for (size_t f = 0; f + 1 < spec; f += 2) stream[data[f] * stream.size() / 256] ^= data[f + 1];
  } else {
    stream.assign(data, data + size);
  }

  std::vector<uint8_t> expected(capacity + 1), got(capacity + 1);
  uLongf produced_zlib = capacity;
  const bool zlib_ok =
      uncompress(expected.data(), &produced_zlib, stream.data(), stream.size()) == Z_OK;
  size_t produced = 0;
  const bool ok = fw::InflateZlib(stream.data(), stream.size(), got.data(), capacity, &produced) ==
                  fw::InflateResult::kOk;
  if (ok != zlib_ok) {
    std::fprintf(stderr, "zlib says %s, InflateZlib says %s\n", zlib_ok ? "ok" : "no",
                 ok ? "ok" : "no");
    std::abort();
  }
  if (ok &&
      (produced != produced_zlib || std::memcmp(got.data(), expected.data(), produced) != 0)) {
    std::fprintf(stderr, "outputs differ\n");
    std::abort();
  }
  return 0;
}
