/*
 * Tests image drawing from banks. One-item banks are built with CBankWriter, drawn on pattern
 * canvases, and checked pixel by pixel. The cases cover run-word decoding: long runs, runs going
 * on into the next row, and the lost bit 5. They also compare raw and run-length drawing, plain,
 * keyed and mapped, against an expectation built pixel by pixel, and check that items of other
 * kinds draw nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bank_writer.h"
#include "graphics/bank.h"
#include "graphics/canvas.h"
#include "test_canvas.h"

namespace fw {
namespace {

using test::Differences;
using test::PatternCanvas;
using test::Pixels;

// A bank holding one item, kept aligned for reading.
struct OneItem {
  // Storing the bank as 32-bit words keeps it 4-byte aligned, as CBank requires.
  std::vector<uint32_t> words;
  explicit OneItem(const banks::CBankWriter& writer) {
    std::vector<uint8_t> bytes = writer.Finish();
    // Rounds up so a size that is not a multiple of 4 still fits; the extra bytes stay 0.
    words.resize((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    // The bank is checked the way a bank from outside the program must be before it is read.
    EXPECT_TRUE(CBank::Check(reinterpret_cast<const uint8_t*>(words.data()), bytes.size()).ok());
  }
  const CBankItem* Item() const {
    return CBank(reinterpret_cast<const uint8_t*>(words.data())).Item(0);
  }
};

OneItem RunItem(uint32_t width, uint32_t height, std::vector<uint8_t> runs) {
  banks::CBankWriter writer;
  writer.AddItem(kRunLengthImage, width, height, runs);
  return OneItem(writer);
}

TEST(RunLengthImage, ALongRunWordCarriesItsLengthInTheNextByte) {
  // Word 0x0003 has bit 0 set, so the next byte gives 4 + 2 = 6 pixels, of colour (0x03 & 0x3E) >>
  // 1 = 1. The seventh canvas pixel must not become 0x0001.
  OneItem image = RunItem(6, 1, {0x03, 0x00, 4});
  CRef<CCanvas> canvas = PatternCanvas(7, 1);
  canvas->DrawImage(image.Item(), 0, 0);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas->Pixel(x, 0), 0x0001) << x;
  EXPECT_NE(canvas->Pixel(6, 0), 0x0001);
}

TEST(RunLengthImage, RunsGoOnIntoTheNextRow) {
  // 4 x 3: three of A, then three of B from the last column of row 0, then
  // six of C.
  OneItem image = RunItem(4, 3, {0x41, 0x08, 1, 0x07, 0x10, 1, 0x01, 0xF8, 4});
  // Each word follows the bank header's rule. For example, 0x1007 gives 0x1000 + (0x06 >> 1) =
  // 0x1003, with length 1 + 2 = 3.
  const uint16_t a = 0x0840, b = 0x1003, c = 0xF800;
  CRef<CCanvas> canvas = PatternCanvas(4, 3);
  canvas->DrawImage(image.Item(), 0, 0);
  EXPECT_EQ(Pixels(*canvas), (std::vector<uint16_t>{a, a, a, b, b, b, c, c, c, c, c, c}));
}

TEST(RunLengthImage, SingleRunWordsLoseOnlyBitFive) {
  EXPECT_EQ(RunColour(0xFFFE), 0xFFDF);
  EXPECT_EQ(RunColour(0x003E), 0x001F);
  // 0xFFFF has bit 5 set and is written as word 0xFFFE, which reads back as 0xFFDF. The two 0x0410
  // pixels become word 0x0421 with n = 0, a run of 2.
  EXPECT_EQ(banks::EncodeRuns({0xFFFF, 0x0410, 0x0410}),
            (std::vector<uint8_t>{0xFE, 0xFF, 0x21, 0x04, 0}));
}

// A picture with short and long runs (some over 257 pixels), stored raw and
// run-length, drawn without a map, keyed and through a map, at positions that
// cross every edge of clips inside and at the edges of the surface: the
// written pixels are those of the picture that fall inside the clip, less the
// left-out ones.
TEST(Image, RawAndRunLengthDrawExactlyTheVisiblePixels) {
  const int w = 23, h = 17;
  std::mt19937 random(7);
  std::vector<uint16_t> picture;
  // Bit 5 is clear in every colour, so the run-length item holds exactly the raw item's colours.
  const uint16_t palette[] = {0x0410, 0xFFDF, 0x001F, 0xF800, 0x07C0, 0x1234 & 0xFFDF};
  while (picture.size() < size_t(w) * h) {
    const uint16_t colour = palette[random() % 6];
    // About one run in five is 40-339 pixels long, so runs cross many 23-pixel rows, and some
    // exceed the 257 pixels one run word can hold.
    const size_t length = random() % 5 == 0 ? 40 + random() % 300 : 1 + random() % 4;
    picture.insert(picture.end(), std::min(length, size_t(w) * h - picture.size()), colour);
  }
  banks::CBankWriter raw_writer, runs_writer;
  raw_writer.AddRawImage(w, h, picture);
  runs_writer.AddRunLengthImage(w, h, picture);
  const OneItem raw(raw_writer), runs(runs_writer);

  const CColourMap invert{
      [](Colour c, const void*) -> int32_t { return c == 0x001F ? -1 : 0xFFFF ^ c; }, nullptr};
  enum Way { kPlain, kKeyed, kMapped };
  // On the 40 x 30 canvas: the whole surface, an inner rectangle, a single column and a single
  // row.
  const CRect clips[] = {{0, 0, 39, 29}, {5, 4, 30, 20}, {12, 0, 12, 29}, {0, 9, 39, 9}};
  for (const OneItem* item : {&raw, &runs}) {
    for (Way way : {kPlain, kKeyed, kMapped}) {
      for (const CRect& clip : clips) {
        for (int y = -18; y <= 30; y += 6) {
          // Positions run from mostly or wholly above and left of the canvas to past its right and
          // bottom edges, so the image crosses every clip edge.
          for (int x = -24; x <= 40; x += 8) {
            CRef<CCanvas> canvas = PatternCanvas(40, 30), expected = PatternCanvas(40, 30);
            canvas->SetClip(clip);
            canvas->SetOrigin(1, 2);
            if (way == kPlain) canvas->DrawImage(item->Item(), x, y);
            if (way == kKeyed)
              canvas->DrawImageKeyed(item->Item(), x, y, 0x0430);  // bit 5 is ignored
            if (way == kMapped) canvas->DrawImage(item->Item(), x, y, &invert);
            for (int py = 0; py < h; ++py) {
              for (int px = 0; px < w; ++px) {
                // The added 1 and 2 are the canvas origin set above.
                const int sx = x + 1 + px, sy = y + 2 + py;
                const uint16_t c = picture[size_t(py) * w + px];
                // Every clip lies on the surface, so clip containment alone bounds the expected
                // pixels.
                if (!clip.Contains(sx, sy)) continue;
                if (way == kKeyed && c == 0x0410) continue;
                const int32_t mapped = way == kMapped ? invert(c) : c;
                if (mapped >= 0) expected->Surface()->Row(sy)[sx] = static_cast<uint16_t>(mapped);
              }
            }
            ASSERT_EQ(Pixels(*canvas), Pixels(*expected))
                << (item == &raw ? "raw" : "run-length") << " way " << way << " at " << x << ","
                << y << Differences(Pixels(*canvas), Pixels(*expected), 40);
          }
        }
      }
    }
  }
}

TEST(Image, OtherKindsDrawNothing) {
  banks::CBankWriter writer;
  // Kind 0x201 is 0x200 or above, which drawing rejects before reading any content.
  writer.AddItem(0x201, 2, 1, {0x41, 0x08, 0});
  const OneItem other(writer);
  CRef<CCanvas> canvas = PatternCanvas(4, 4);
  const std::vector<uint16_t> before = Pixels(*canvas);
  canvas->DrawImage(other.Item(), 0, 0);
  canvas->DrawImageKeyed(other.Item(), 0, 0, 1);
  EXPECT_EQ(Pixels(*canvas), before);
}

}  // namespace
}  // namespace fw
