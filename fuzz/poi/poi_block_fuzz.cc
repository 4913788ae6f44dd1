// Arbitrary bytes as the data area of a block-layout POI file.
#include <cstddef>
#include <cstdint>

#include "poi_fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kHeader[16] = {0,    0,    0,    0,    0,    0,    0,    0,
                                      0xDA, 0x40, 0x34, 0x8A, 0xD5, 0x03, 0xD1, 0xC5};
  poi::fuzz::OpenAndWalk(poi::fuzz::WriteInput(kHeader, data, size), true);
  return 0;
}
