/*
 * Tests the artwork parser and renderer through their public calls. Each fault case checks that
 * Parse returns null with the expected message. The two drawing cases parse small pictures, draw
 * them into 5-6-5 pixels and compare chosen pixels with colours worked out by hand.
 */
#include "artwork.h"

#include <gtest/gtest.h>

namespace fw::banks {
namespace {

// Draw has to open these faces before it can draw text, so both files must exist where the tests
// run.
const CArtworkFaces kFaces{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

TEST(Artwork, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"view 10 10\n", "a.art:1: the first command must be image"},
      {"image 1\nview 0 10\n", "a.art:2: empty view"},
      {"image 1\nkey #000000\ncircle 1 2 fill #ffffff\n", "a.art:3: not a number: fill"},
      {"image 1\nkey #000000\npolygon 1,1 2,2 fill #ffffff\n", "a.art:3: needs at least 3 points"},
      {"image 1\nkey #000000\nrect 1 1 5 5\n", "a.art:3: neither fill nor stroke"},
      {"image 1\nkey #000000\nrect 1 1 5 5 fill #fff\n", "a.art:3: not a colour #rrggbb: #fff"},
      {"image 1\nkey #000000\n\n# a comment\nblob 1\n", "a.art:5: unknown command: blob"},
      {"image 1\nkey #000000\ntext 1 1 5 \"open fill #ffffff\n", "a.art:3: unterminated text"},
      {"image 1\nkey #000000\narc 5 5 3 90 10 width 1 fill #ffffff\n",
       "a.art:3: an arc ends before it starts"},
      {"image 1\nrect 0 0 5 5 fill #ffffff\n", "a.art: needs a background or a key"},
      {"image\n", "a.art:1: no image number"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CArtwork::Parse("a.art", c.text, &why), nullptr) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(Artwork, KeyedShapesLeaveTheTransparentColourAroundThem) {
  std::string why;
  auto art = CArtwork::Parse("a.art",
                             "image 3 4\n"
                             "view 10 10\n"
                             "key #808080   # soft edges blend toward grey\n"
                             "rect 0 0 5 10 fill #ff0000\n"
                             "rect 5 0 5 5 fill #ffffff opacity 0.5\n",
                             &why);
  ASSERT_NE(art, nullptr) << why;
  EXPECT_EQ(art->Numbers(), (std::vector<int>{3, 4}));
  std::vector<uint16_t> pixels;
  // The 10 by 10 view is stretched to 20 by 20, so one design unit is two pixels. Columns 0 to 9
  // of row 0 are the red rect, column 15 falls in the half-white rect, and row 19 of that column
  // lies below the rect.
  ASSERT_TRUE(art->Draw(20, 20, kFaces, &pixels, &why)) << why;
  EXPECT_EQ(pixels[0], 0xF800);  // red
  EXPECT_EQ(pixels[9], 0xF800);
  // Green with bit 5 clear lands on 46 of 63 rather than 47, which gives 0xB800 + 0x05C0 + 0x17.
  EXPECT_EQ(pixels[15], 0xBDD7);            // half white over grey: 191 is level 23 of 31 each
  EXPECT_EQ(pixels[19 * 20 + 15], 0x0410);  // nothing drawn: transparent
  for (uint16_t p : pixels) EXPECT_EQ(p & 0x20, 0);
}

TEST(Artwork, OpaquePicturesPaintTheirBackgroundAndText) {
  std::string why;
  auto art = CArtwork::Parse("b.art",
                             "image 0\n"
                             "background linear 0 0 0 100 #000000 #0000ff\n"
                             "text 50 80 60 \"X\" bold centre fill #ffffff\n",
                             &why);
  ASSERT_NE(art, nullptr) << why;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(art->Draw(40, 40, kFaces, &pixels, &why)) << why;
  EXPECT_EQ(pixels[0], 0x0000);
  EXPECT_EQ(pixels[39 * 40], 0x001F);
  int white = 0;
  // 0xFFDF is white with bit 5 cleared, as Draw promises, and the bold X must cover more than one
  // row's worth of pixels.
  for (uint16_t p : pixels) white += p == 0xFFDF;
  EXPECT_GT(white, 40);
  // An opaque picture never yields the transparent colour anywhere.
  for (uint16_t p : pixels) EXPECT_NE(p, 0x0410);
}

}  // namespace
}  // namespace fw::banks
