// The bit LZ decoder on arbitrary input (the first two bytes give the output
// size), whole and in steps (whose sizes come from the input too), and an
// encode/decode round trip of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/bit_lz_encoder.h"
#include "storage/bit_lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t out_size = data[0] | size_t{data[1]} << 8;
  std::vector<uint8_t> out(out_size);
  const bool whole = fw::BitLzDecode(data + 2, size - 2, out.data(), out.size());

  // In steps: the same bytes as far as each step got, and the same outcome.
  std::vector<uint8_t> stepped(out_size);
  fw::BitLzState state;
  fw::BitLzProgress progress = fw::BitLzProgress::kMore;
  size_t want = 0;
  for (size_t k = 0; progress == fw::BitLzProgress::kMore; ++k) {
    want += 1 + data[k % size] % 97;
    progress =
        fw::BitLzDecodeSome(data + 2, size - 2, stepped.data(), stepped.size(), want, &state);
    if (progress == fw::BitLzProgress::kMore &&
        (state.out < want || std::memcmp(stepped.data(), out.data(), state.out) != 0))
      __builtin_trap();
  }
  if ((progress == fw::BitLzProgress::kDone) != whole) __builtin_trap();
  if (whole && std::memcmp(stepped.data(), out.data(), out_size) != 0) __builtin_trap();

  std::vector<uint8_t> packed = formats::BitLzEncode(data + 2, size - 2);
  std::vector<uint8_t> back(size - 2);
  if (!fw::BitLzDecode(packed.data(), packed.size(), back.data(), back.size()) ||
      (size > 2 && std::memcmp(back.data(), data + 2, size - 2) != 0))
    __builtin_trap();
  return 0;
}
