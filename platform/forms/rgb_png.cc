/*
 * Writes and reads pictures through libpng's simplified png_image interface, always as 8-bit RGB
 * with rows packed tightly. Reading opens the file itself, so a missing file is told apart from
 * one that does not decode.
 */
#include "platform/rgb_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform {

Status WriteRgbPng(const std::string& path, const RgbPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed, width * 3 bytes each, so picture.rgb must
  // hold at least width * height * 3 bytes.
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr))
    return Status(StatusCode::kIoError, "cannot write " + path + ": " + image.message, path);
  return Status();
}

Result<RgbPicture> ReadRgbPng(const std::string& path) {
  // Opened here rather than by the library so that a missing file is told
  // from a damaged one.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  // The errno value decides the status code, for example kNotFound for a missing file.
  if (!file) return Status::FromErrno(errno, "cannot read " + path, path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get()))
    return Status(StatusCode::kCorrupt, "cannot read " + path + ": " + image.message, path);
  // The format is set after the header is read, so libpng converts whatever the file holds into
  // RGB.
  image.format = PNG_FORMAT_RGB;
  RgbPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // For RGB this is width * height * 3 bytes; a 10 x 10 image takes 300.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // Pixels with alpha are blended onto this black background.
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, picture.rgb.data(), 0, nullptr)) {
    Status failed(StatusCode::kCorrupt, "cannot read " + path + ": " + image.message, path);
    png_image_free(&image);
    return failed;
  }
  return picture;
}

}  // namespace platform
