/*
 * Checks PNG writing and reading: a round trip that must come back pixel for pixel, and the codes
 * and messages for missing, damaged and unwritable files. It also checks that chunk and size
 * claims are refused before the library allocates for them. TempPath keeps files of concurrent
 * test processes apart. Chunk builds raw chunks whose claimed length can differ from their data
 * but whose CRC is right, so the length check, not the CRC, is what refuses them.
 */
#include "graphics/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "graphics/canvas.h"
#include "test_canvas.h"

namespace fw {
namespace {

// The process id in the name keeps test processes running at the same time from sharing a file.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("png_file_test_" + std::to_string(getpid()) + "_" + name))
      .string();
}

TEST(Png, ASurfaceReadsBackUnchangedWithFullWhite) {
  // Width 7 is stored in rows padded to 8 pixels; a round trip only matches if the padding is
  // never written.
  CRef<CCanvas> canvas = test::PatternCanvas(7, 5);  // odd width: row padding is not written
  canvas->FillRect(0, 0, 0, 0, 0xFFFF);
  canvas->FillRect(1, 0, 1, 0, 0x0000);
  const std::string path = TempPath("round_trip.png");
  const platform::Status written = WritePng(*canvas->Surface(), path);
  ASSERT_TRUE(written.ok()) << written.ToString();

  platform::Result<CPngPicture> picture = ReadPng(path);
  ASSERT_TRUE(picture.ok()) << picture.status().ToString();
  EXPECT_EQ(picture->width, 7);
  EXPECT_EQ(picture->height, 5);
  // Every pixel of the pattern must come back unchanged.
  EXPECT_EQ(picture->pixels, test::Pixels(*canvas));

  // The first pixel is stored as 255, 255, 255.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // Reads the same file again from memory through ReadPngBytes.
  picture = ReadPngBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(picture.ok()) << picture.status().ToString();
  EXPECT_EQ(picture->pixels[0], 0xFFFF);
  std::remove(path.c_str());
}

TEST(Png, DamagedOrMissingFilesFailWithAReason) {
  const platform::Status missing = ReadPng(TempPath("missing.png")).status();
  EXPECT_EQ(missing.code(), platform::StatusCode::kNotFound);
  // ReadPng puts the path and ": " in front of the reason.
  EXPECT_NE(missing.ToString().find("missing.png: "), std::string::npos) << missing.ToString();
  // The IHDR chunk claims 13 bytes but only 2 follow. ChunksFit sees 18 - 8 - 8 = 2 < 17 and
  // reports kCorrupt.
  const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 13,  10,  26,  10, 0,
                             0,    0,   13,  'I', 'H', 'D', 'R', 1,  2};
  const platform::Status damaged = ReadPngBytes(garbage, sizeof garbage).status();
  EXPECT_EQ(damaged.code(), platform::StatusCode::kCorrupt);
  EXPECT_FALSE(damaged.message().empty());
  CRef<CCanvas> canvas = CCanvas::Create(2, 2);
  // A folder that does not exist makes the write fail with the path kept as the file.
  const platform::Status unwritable = WritePng(*canvas->Surface(), "/nonexistent-folder/x.png");
  EXPECT_EQ(unwritable.code(), platform::StatusCode::kIoError);
  EXPECT_EQ(unwritable.file(), "/nonexistent-folder/x.png");
}

// `claimed` is written as the length whatever the size of `data`.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data, uint32_t claimed) {
  std::string chunk;
  // Length is big-endian, most significant byte first.
  for (int i = 3; i >= 0; --i) chunk += static_cast<char>(claimed >> (8 * i));
  chunk.append(type, 4);
  for (uint8_t b : data) chunk += static_cast<char>(b);
  const uint32_t crc = static_cast<uint32_t>(crc32(
      0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4)));
  for (int i = 3; i >= 0; --i) chunk += static_cast<char>(crc >> (8 * i));
  return std::vector<uint8_t>(chunk.begin(), chunk.end());
}

// What a header claims is checked before the library allocates for it.
TEST(Png, ClaimsPastTheDataAreRefusedBeforeAnythingIsAllocatedForThem) {
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  // Width and height both `side`, bit depth 8, colour type 2 (RGB), and compression, filter and
  // interlace 0.
  auto header = [](uint32_t side) {
    const uint8_t s[4] = {uint8_t(side >> 24), uint8_t(side >> 16), uint8_t(side >> 8),
                          uint8_t(side)};
    return Chunk("IHDR", {s[0], s[1], s[2], s[3], s[0], s[1], s[2], s[3], 8, 2, 0, 0, 0}, 13);
  };
  const std::vector<uint8_t> pixels = {0x78, 0x9C, 0x63, 0x60, 0x60, 0x60,
                                       0,    0,    0,    4,    0,    1};  // one black pixel
  auto file = [&](std::initializer_list<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> out = signature;
    for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  };
  // A well-formed one-pixel file must decode, so the failures below come from the claims alone.
  std::vector<uint8_t> bytes = file({header(1), Chunk("IDAT", pixels, 12), Chunk("IEND", {}, 0)});
  const platform::Result<CPngPicture> one = ReadPngBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(one.ok()) << one.status().ToString();

  // A text chunk claiming 2 GB in a file of a few bytes.
  bytes = file({header(1), Chunk("tEXt", {'a', 0, 'b'}, 0x7FFFFFF0), Chunk("IDAT", pixels, 12)});
  platform::Status why = ReadPngBytes(bytes.data(), bytes.size()).status();
  EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt);
  // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk (13 bytes of data and 12 around
  // it).
  EXPECT_EQ(why.ToString(), "at offset 33: a chunk runs past the end of the data");
  // 20000 x 20000 pixels from ten bytes of data.
  bytes = file({header(20000), Chunk("IDAT", pixels, 12), Chunk("IEND", {}, 0)});
  why = ReadPngBytes(bytes.data(), bytes.size()).status();
  EXPECT_EQ(why.code(), platform::StatusCode::kUnsupported);
  EXPECT_EQ(why.ToString(), "picture too large");
  // The same checks for a file.
  const std::string path = TempPath("claims.png");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Through a file, the same failure gains the path prefix.
  EXPECT_EQ(ReadPng(path).status().ToString(), path + ": picture too large");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace fw
