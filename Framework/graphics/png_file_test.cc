#include "graphics/png_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "graphics/canvas.h"
#include "test_canvas.h"

namespace fw {
namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / ("png_file_test_" + std::to_string(getpid()) + "_" + name)).string();
}

TEST(Png, ASurfaceReadsBackUnchangedWithFullWhite) {
  CRef<CCanvas> canvas = test::PatternCanvas(7, 5);  // odd width: row padding is not written
  canvas->FillRect(0, 0, 0, 0, 0xFFFF);
  canvas->FillRect(1, 0, 1, 0, 0x0000);
  const std::string path = TempPath("round_trip.png");
  std::string why;
  ASSERT_TRUE(WritePng(*canvas->Surface(), path, &why)) << why;

  CPngPicture picture;
  ASSERT_TRUE(ReadPng(path, &picture, &why)) << why;
  EXPECT_EQ(picture.width, 7);
  EXPECT_EQ(picture.height, 5);
  EXPECT_EQ(picture.pixels, test::Pixels(*canvas));

  // The first pixel is stored as 255, 255, 255.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(ReadPngBytes(bytes.data(), bytes.size(), &picture, &why)) << why;
  EXPECT_EQ(picture.pixels[0], 0xFFFF);
  std::remove(path.c_str());
}

TEST(Png, DamagedOrMissingFilesFailWithAReason) {
  CPngPicture picture;
  std::string why;
  EXPECT_FALSE(ReadPng(TempPath("missing.png"), &picture, &why));
  EXPECT_NE(why.find("missing.png"), std::string::npos) << why;
  const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2};
  why.clear();
  EXPECT_FALSE(ReadPngBytes(garbage, sizeof garbage, &picture, &why));
  EXPECT_FALSE(why.empty());
  CRef<CCanvas> canvas = CCanvas::Create(2, 2);
  EXPECT_FALSE(WritePng(*canvas->Surface(), "/nonexistent-folder/x.png", &why));
}

}  // namespace
}  // namespace fw
