// Surfaces as PNG files: 8-bit RGB, each 5- or 6-bit component widened by
// repeating its top bits (so 0xFFFF is white 255, 255, 255). Reading packs
// the components back to 5-6-5, so a written surface reads back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/status.h"

namespace fw {

// Writes the whole surface (not only its clip) to `path`. Fails with kIoError,
// `path` as the file and the library's reason, when it cannot be written.
platform::Status WritePng(const CSurface& surface, const std::string& path);

// A picture read back: width x height colours, rows top to bottom.
struct CPngPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> pixels;
};

// Reads a PNG of any colour type (alpha is blended onto black) of at most
// 32767 x 32767 and 2^24 pixels in all. Fails for anything else, before
// anything is allocated for a larger picture or for a chunk running past the
// end of the data: kUnsupported for a larger picture, kCorrupt (with the
// chunk's offset where there is one) for data that does not decode, and the
// file's own failure (kNotFound, ...) when it cannot be read. ReadPng's
// failures name `path` as the file.
platform::Result<CPngPicture> ReadPng(const std::string& path);
platform::Result<CPngPicture> ReadPngBytes(const uint8_t* bytes, size_t size);

}  // namespace fw
