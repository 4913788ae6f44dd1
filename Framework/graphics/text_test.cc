/*
 * Checks MeasureText and DrawText against fonts built from glyph pictures through the bank writer.
 * Results are read back as '#' pictures of the canvas or as single pixels, and each test draws on
 * a canvas of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "bank_writer.h"
#include "graphics/font.h"
#include "test_canvas.h"

namespace fw {
namespace {

// A font bank of one font, kept aligned, built from glyph pictures: '#' is a
// set pixel; the advance is given apart.
struct Font {
  std::vector<uint32_t> words;
  CBitmapFont font;

  Font(int cell, int height,
       const std::map<uint8_t, std::pair<int, std::vector<std::string>>>& glyphs) {
    // Every code starts as a blank cell×height glyph; the listed codes then get their own advance
    // and the '#' cells of their picture.
    std::vector<banks::CGlyph> all(256,
                                   banks::CGlyph{cell, std::vector<bool>(size_t(cell) * height)});
    for (const auto& [code, glyph] : glyphs) {
      all[code].advance = glyph.first;
      for (int y = 0; y < int(glyph.second.size()); ++y) {
        for (int x = 0; x < int(glyph.second[y].size()); ++x) {
          all[code].pixels[size_t(y) * cell + x] = glyph.second[y][x] == '#';
        }
      }
    }
    banks::CBankWriter writer;
    writer.AddFont(cell, height, all);
    Adopt(writer.Finish());
  }
  explicit Font(const std::vector<uint8_t>& bytes) { Adopt(bytes); }

  void Adopt(const std::vector<uint8_t>& bytes) {
    // Rounds up to whole 32-bit words so the bank sits on aligned storage; `font` keeps pointers
    // into `words`, so it must not be resized after this.
    words.resize((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(words.data());
    EXPECT_TRUE(CBank::Check(data, bytes.size()).ok());
    font = CBitmapFont(CBank(data).Item(0));
  }
};

// The canvas as text: '#' for `colour`, '.' for anything else.
std::vector<std::string> Picture(const CCanvas& canvas, Colour colour) {
  std::vector<std::string> rows;
  const CSurface* s = canvas.Surface();
  for (int y = 0; y < s->Height(); ++y) {
    std::string row;
    for (int x = 0; x < s->Width(); ++x) row += s->Row(y)[x] == colour ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Text, MeasuresTheSumOfTheAdvances) {
  Font f(11, 13, {{'A', {7, {}}}, {'b', {5, {}}}, {9, {3, {}}}});
  // 7 + 5 = 12 wide; the height is the font's own, 13.
  EXPECT_EQ(MeasureText(f.font, "Ab"), (CTextSize{12, 13}));
  EXPECT_EQ(MeasureText(f.font, "\tA"), (CTextSize{10, 13}));  // the tab counts its own advance
  EXPECT_EQ(MeasureText(f.font, ""), (CTextSize{0, 13}));
  Font empty(0, 5, {});
  // A zero cell width measures 0 whatever the letters, yet keeps the height 5.
  EXPECT_EQ(MeasureText(empty.font, "Ab"), (CTextSize{0, 5}));
}

TEST(Text, DrawsGlyphsSideBySideInTheFirstAdvanceBits) {
  Font f(4, 3, {{'a', {3, {"#..#", ".#.#", "#.##"}}}, {'b', {2, {"##", ".#", "#."}}}});
  CRef<CCanvas> canvas = CCanvas::Create(8, 4);
  // 'a' draws only the first 3 of its 4 picture columns, at x 1-3, and 'b' starts at pen 4, so the
  // last '#' of "#..#" never shows.
  DrawText(*canvas, f.font, "ab", 1, 1, 5);
  EXPECT_EQ(Picture(*canvas, 5),
            (std::vector<std::string>{"........", ".#..##..", "..#..#..", ".#.##..."}));
}

TEST(Text, ATabMovesToTheNextStopOfEightCells) {
  Font f(11, 2, {{'x', {1, {"#", "#"}}}, {9, {4, {}}}});
  CRef<CCanvas> canvas = CCanvas::Create(200, 2);
  // Tab stops lie 8 × 11 = 88 apart from the starting x 3: pen 3 jumps by 88 - 0 to 91; after one
  // x, pen 4 jumps by 88 - 1 = 87, also to 91.
  DrawText(*canvas, f.font, "\tx", 3, 0, 1);   // first byte: 88 pixels on
  DrawText(*canvas, f.font, "x\tx", 3, 1, 1);  // from 4 to the stop at 91
  EXPECT_EQ(canvas->Pixel(91, 0), 1);
  EXPECT_EQ(canvas->Pixel(3, 1), 1);
  EXPECT_EQ(canvas->Pixel(91, 1), 1);
  CRef<CCanvas> wide = CCanvas::Create(200, 1);
  Font g(11, 1, {{'w', {11, {"#"}}}, {9, {0, {}}}});
  // Eight 11-wide glyphs leave the pen at 88, already on a stop, so the tab moves a full 88 to
  // 176; the last 'w' sits at 77 and 88 stays clear.
  DrawText(*wide, g.font, std::string(8, 'w') + "\tw", 0, 0, 1);  // already on a stop: a full 88
  EXPECT_EQ(wide->Pixel(77, 0), 1);
  EXPECT_EQ(wide->Pixel(88, 0), 0);
  EXPECT_EQ(wide->Pixel(176, 0), 1);
}

TEST(Text, AZeroAdvanceGlyphDrawsNothingAndDoesNotMove) {
  Font f(4, 1, {{'z', {0, {"####"}}}, {'i', {1, {"#"}}}});
  CRef<CCanvas> canvas = CCanvas::Create(4, 1);
  // Each 'z' has advance 0, so it is skipped and the pen does not move; the two 'i' land at 0 and
  // 1.
  DrawText(*canvas, f.font, "zizi", 0, 0, 1);
  EXPECT_EQ(Picture(*canvas, 1), (std::vector<std::string>{"##.."}));
}

// Cell width 19 needs two words per row: the first word gives 16 pixels and
// only the top 3 bits of the second are drawn, whatever the others hold.
TEST(Text, ANineteenBitRowUsesTheTopThreeBitsOfItsSecondWord) {
  banks::CBankWriter writer;
  std::vector<uint8_t> content;
  for (int code = 0; code < 256; ++code) {
    // Three little-endian words per glyph: 0x8001 lights pixels 0 and 15, and only the top 3 bits
    // of 0xFFFF count, lighting pixels 16-18.
    const uint16_t words[] = {19, 0x8001, 0xFFFF};  // advance, then one row
    for (uint16_t w : words) {
      content.push_back(static_cast<uint8_t>(w));
      content.push_back(static_cast<uint8_t>(w >> 8));
    }
  }
  writer.AddItem(kBitmapFont, 19, 1, content);
  Font f(writer.Finish());
  ASSERT_EQ(f.font.WordsPerRow(), 2);
  CRef<CCanvas> canvas = CCanvas::Create(24, 1);
  DrawText(*canvas, f.font, "A", 0, 0, 1);
  EXPECT_EQ(Picture(*canvas, 1), (std::vector<std::string>{"#..............####....."}));
}

TEST(Text, EmptyTextOrFontDrawsNothing) {
  Font f(0, 3, {});
  // The pattern pixels all differ from colour 1, so any write would change the grid.
  CRef<CCanvas> canvas = test::PatternCanvas(5, 5);
  const std::vector<uint16_t> before = test::Pixels(*canvas);
  DrawText(*canvas, f.font, "abc", 0, 0, 1);
  Font g(3, 1, {{'a', {3, {"###"}}}});
  DrawText(*canvas, g.font, "", 0, 0, 1);
  EXPECT_EQ(test::Pixels(*canvas), before);
}

TEST(Text, ClipsGlyphsWithTheOriginAdded) {
  Font f(3, 3, {{'a', {3, {"###", "###", "###"}}}});
  CRef<CCanvas> canvas = CCanvas::Create(7, 5);
  canvas->SetClip({2, 1, 4, 2});
  canvas->SetOrigin(1, 0);
  // x -1 plus origin 1 puts the glyphs at surface x 0 and 3; the clip keeps only columns 2-4 of
  // rows 1-2.
  DrawText(*canvas, f.font, "aa", -1, 0, 1);
  EXPECT_EQ(Picture(*canvas, 1),
            (std::vector<std::string>{".......", "..###..", "..###..", ".......", "......."}));
}

}  // namespace
}  // namespace fw
