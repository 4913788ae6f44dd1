// PNG through libpng's simplified interface, which reports errors as results.
#include "graphics/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/colour.h"

namespace fw {
namespace {

// Largest width or height accepted; FinishRead checks it before any pixel buffer exists.
constexpr uint32_t kLargestSide = 0x7FFF;
// Far beyond any screen or sheet of screens; what a header may claim before
// the buffers for it are allocated.
constexpr uint64_t kLargestPicture = uint64_t{1} << 24;

// Repeats the top bits into the low bits: 31 gives 255 and 16 gives 132. PackColour keeps only the
// top bits again, so 132 >> 3 gives back 16. Widen6 likewise turns 63 into 255.
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// Undecodable data, carrying the library's message and no offset.
platform::Status Undecodable(const char* why) {
  return platform::Status(platform::StatusCode::kCorrupt, why);
}

// Finishes a read begun on `image`: checks the size, decodes to RGB, packs.
platform::Result<CPngPicture> FinishRead(png_image& image) {
  // The product is taken in 64 bits, so two sides of 32767 cannot overflow. Example: 20000 x 20000
  // passes the side test, but 400,000,000 > 2^24 is refused. 4096 x 4096 equals 2^24 exactly and
  // is accepted.
  if (image.width > kLargestSide || image.height > kLargestSide ||
      uint64_t{image.width} * image.height > kLargestPicture) {
    png_image_free(&image);
    return platform::Status(platform::StatusCode::kUnsupported, "picture too large");
  }
  // Asks the library for three bytes per pixel whatever the file's colour type; `black` is the
  // background that alpha is blended onto.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  // Row stride 0 means rows of exactly width * 3 bytes, matching the buffer sized by
  // PNG_IMAGE_SIZE.
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    platform::Status failed = Undecodable(image.message);
    png_image_free(&image);
    return failed;
  }
  CPngPicture picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  picture.pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    // Pixel i takes bytes 3i, 3i + 1 and 3i + 2, rows top to bottom.
    picture.pixels[i] = PackColour(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
  return picture;
}

// The library allocates what a chunk's header claims before it reads the
// chunk: a claim running past the end of the data is refused first.
platform::Status ChunksFit(const uint8_t* bytes, size_t size) {
  // Called only when size >= 8, so `at` never starts past the data.
  size_t at = 8;  // past the signature
  // Stops when fewer than the 8 bytes of a length and type remain.
  while (at < size && size - at >= 8) {
    const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                            uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    // Compares the bytes left after the 8-byte header with length plus the 4-byte CRC in 64 bits,
    // so a length near 2^32 cannot wrap around. The reported offset is where the chunk starts.
    if (size - at - 8 < uint64_t{length} + 4) {
      return platform::Status(platform::StatusCode::kCorrupt,
                              "a chunk runs past the end of the data", {},
                              static_cast<int64_t>(at));
    }
    // Data after IEND is not checked.
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
    // 12 bytes of length, type and CRC surround each chunk's data.
    at += 12 + size_t{length};
  }
  return platform::Status();
}

}  // namespace

platform::Status WritePng(const CSurface& surface, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(surface.Width()) * surface.Height() * 3);
  // Reads Width() pixels from each Row(y), so row padding and the clip play no part.
  for (int32_t y = 0; y < surface.Height(); ++y) {
    const uint16_t* row = surface.Row(y);
    for (int32_t x = 0; x < surface.Width(); ++x) {
      rgb.push_back(Widen5(row[x] >> 11));
      rgb.push_back(Widen6(row[x] >> 5 & 0x3F));
      rgb.push_back(Widen5(row[x] & 0x1F));
    }
  }
  png_image image;
  // The simplified interface expects a zeroed structure whose version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    return platform::Status(platform::StatusCode::kIoError, image.message, path);
  return platform::Status();
}

platform::Result<CPngPicture> ReadPng(const std::string& path) {
  // The whole file is read into memory and then decoded by ReadPngBytes.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    // errno is copied at once, before any other call can change it.
    const int error = errno;
    return platform::Status(platform::StatusCodeFromErrno(error), std::strerror(error), path);
  }
  platform::Result<CPngPicture> picture = ReadPngBytes(bytes.data(), bytes.size());
  if (!picture.ok()) {
    const platform::Status& s = picture.status();
    // Rebuilds the failure with `path` as its file, keeping its code, message and offset.
    return platform::Status(s.code(), s.message(), path, s.offset());
  }
  return picture;
}

platform::Result<CPngPicture> ReadPngBytes(const uint8_t* bytes, size_t size) {
  // Fewer than 8 bytes cannot hold the signature; the chunk scan is skipped and begin-read
  // decides.
  if (size >= 8) {
    if (platform::Status fit = ChunksFit(bytes, size); !fit.ok()) return fit;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Begin-read only parses the header; FinishRead applies the size limits before decoding.
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return Undecodable(image.message);
  return FinishRead(image);
}

}  // namespace fw
