// Screen frames as PNG files.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/headless_display.h"

namespace platform {

// Writes a packed RGB565 frame as an 8-bit RGB PNG, with rows `stride` pixels apart. Each channel
// expands by repeating its top bits: a 5-bit 16 becomes 16<<3|16>>2 = 132 and a 6-bit 32 becomes
// 130, while full values reach 255.
Status WriteFramePng(const std::string& path, const uint16_t* pixels, int32_t width, int32_t height,
                     int32_t stride) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Status::FromErrno(errno, path, path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  bool ok = png && info;
  // libpng reports an error by longjmp back here with a non-zero result, which takes the else
  // branch and marks the write failed.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
      const uint16_t* line = pixels + static_cast<intptr_t>(y) * stride;
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = line[x];
        const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        row[x * 3] = static_cast<uint8_t>(r << 3 | r >> 2);
        row[x * 3 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
        row[x * 3 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  // Cleanup runs on every path. The fclose result counts too, since buffered data is written out
  // then.
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) return Status(StatusCode::kIoError, "the picture could not be written", path);
  return Status();
}

}  // namespace platform
