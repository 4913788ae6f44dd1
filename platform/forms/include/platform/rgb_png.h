// Pictures of forms as 8-bit RGB PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// Writes `picture` to `path`; fails with kIoError and the library's reason,
// `path` as the file.
Status WriteRgbPng(const std::string& path, const RgbPicture& picture);
// Reads any PNG as RGB (alpha blended onto black). Fails with the system's
// reason when the file cannot be opened (kNotFound, ...) and with kCorrupt
// when it does not decode; `path` is the file.
Result<RgbPicture> ReadRgbPng(const std::string& path);

}  // namespace platform
