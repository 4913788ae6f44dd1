// PNG through libpng's simplified interface, which reports errors as results.
#include "graphics/png_file.h"

#include <png.h>

#include <cstring>

#include "graphics/colour.h"

namespace fw {
namespace {

constexpr uint32_t kLargestSide = 0x7FFF;

uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// Finishes a read begun on `image`: checks the size, decodes to RGB, packs.
bool FinishRead(png_image& image, CPngPicture* picture, std::string* why) {
  if (image.width > kLargestSide || image.height > kLargestSide) {
    png_image_free(&image);
    *why = "picture too large";
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    *why = image.message;
    png_image_free(&image);
    return false;
  }
  picture->width = static_cast<int32_t>(image.width);
  picture->height = static_cast<int32_t>(image.height);
  picture->pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < picture->pixels.size(); ++i) {
    picture->pixels[i] = PackColour(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
  return true;
}

}  // namespace

bool WritePng(const CSurface& surface, const std::string& path, std::string* why) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(surface.Width()) * surface.Height() * 3);
  for (int32_t y = 0; y < surface.Height(); ++y) {
    const uint16_t* row = surface.Row(y);
    for (int32_t x = 0; x < surface.Width(); ++x) {
      rgb.push_back(Widen5(row[x] >> 11));
      rgb.push_back(Widen6(row[x] >> 5 & 0x3F));
      rgb.push_back(Widen5(row[x] & 0x1F));
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    *why = path + ": " + image.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, CPngPicture* picture, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *why = path + ": " + image.message;
    return false;
  }
  if (!FinishRead(image, picture, why)) {
    *why = path + ": " + *why;
    return false;
  }
  return true;
}

bool ReadPngBytes(const uint8_t* bytes, size_t size, CPngPicture* picture, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    *why = image.message;
    return false;
  }
  return FinishRead(image, picture, why);
}

}  // namespace fw
