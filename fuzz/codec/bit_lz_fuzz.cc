// The bit LZ decoder on arbitrary input (the first two bytes give the output
// size), held to the plain reference decoder: the same verdict, and the same
// bytes when both accept. Then an encode/decode round trip of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/bit_lz_encoder.h"
#include "formats/bit_lz_reference.h"
#include "storage/bit_lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t out_size = data[0] | size_t{data[1]} << 8;
  std::vector<uint8_t> out(out_size), plain(out_size);
  const bool ok = fw::BitLzDecode(data + 2, size - 2, out.data(), out.size());
  if (ok != formats::BitLzReferenceDecode(data + 2, size - 2, plain.data(), plain.size()) ||
      (ok && out != plain))
    __builtin_trap();

  std::vector<uint8_t> packed = formats::BitLzEncode(data + 2, size - 2);
  std::vector<uint8_t> back(size - 2);
  if (!fw::BitLzDecode(packed.data(), packed.size(), back.data(), back.size()) ||
      (size > 2 && std::memcmp(back.data(), data + 2, size - 2) != 0))
    __builtin_trap();
  return 0;
}
