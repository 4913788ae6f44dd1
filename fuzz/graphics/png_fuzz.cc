// PNG files from outside: a picture or a failure, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::CPngPicture picture;
  std::string why;
  if (fw::ReadPngBytes(data, size, &picture, &why)) {
    if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  }
  return 0;
}
