// Pictures of forms as 8-bit RGB PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// Writes `picture` to `path`; false with `why` on failure.
bool WriteRgbPng(const std::string& path, const RgbPicture& picture, std::string* why);
// Reads any PNG as RGB (alpha blended onto black); false with `why`.
bool ReadRgbPng(const std::string& path, RgbPicture* picture, std::string* why);

}  // namespace platform
