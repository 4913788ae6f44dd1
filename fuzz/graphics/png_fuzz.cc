// PNG files from outside: a picture or a failure, never a crash. Chunk
// checksums are put right before reading: a mutation would almost always
// break one, and the reader would refuse the file before it reached the
// code behind the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/png_file.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Each whole chunk after the 8-byte signature gets the CRC of its type and data.
void RepairChunkChecksums(std::vector<uint8_t>* bytes) {
  size_t at = 8;
  while (at + 12 <= bytes->size()) {
    const uint32_t length = BigEndian32(bytes->data() + at);
    if (length > bytes->size() - at - 12) break;
    uint8_t* crc = bytes->data() + at + 8 + length;
    const uint32_t value = static_cast<uint32_t>(crc32(0, bytes->data() + at + 4, length + 4));
    for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    at += 12 + size_t{length};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  RepairChunkChecksums(&bytes);
  platform::Result<fw::CPngPicture> picture = fw::ReadPngBytes(bytes.data(), bytes.size());
  if (picture.ok()) {
    if (picture->pixels.size() != size_t(picture->width) * picture->height) __builtin_trap();
  }
  return 0;
}
