/*
 * Reads a PNG through libpng's simplified API. The header read comes first, so the size can be
 * checked before any pixels are decoded. The pixels are then decoded as 8-bit RGB over white and
 * packed into 0xRRGGBB words for BitmapFromRgb.
 */
#include "png_icon.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tarsel_tool {

fw::CRef<poi::CPoiBitmap> ReadPngIcon(const std::string& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return nullptr;
  }
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  if (image.width > poi::kLargestBitmapSide || image.height > poi::kLargestBitmapSide ||
      !poi::IsBitmapSize(width, height)) {
    png_image_free(&image);
    *error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " is larger than an icon may be";
    return nullptr;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  // The RGB format has no alpha, so libpng composites any transparency onto this background.
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return nullptr;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // E.g. bytes 0x12, 0x34, 0x56 give 0x123456.
    pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return poi::BitmapFromRgb(width, height, pixels.data(), width, height);
}

}  // namespace tarsel_tool
