/*
 * Tests bank checking and look-up on a sample bank built by CBankWriter, which holds a raw image,
 * a run-length image and a font. The sample is copied into an aligned buffer, and then either read
 * back item by item or spoiled one word at a time. Each spoiled copy is checked to see that Check
 * names the expected fault and offset, and shortened copies are checked to see that they always
 * fail.
 */
#include "graphics/bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bank_writer.h"
#include "graphics/font.h"

namespace fw {
namespace {

// Bank bytes kept 4-byte aligned.
struct Bytes {
  std::vector<uint32_t> words;
  size_t size;
  explicit Bytes(const std::vector<uint8_t>& bytes)
      : words((bytes.size() + 3) / 4 + 1), size(bytes.size()) {
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words.data()); }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  // The value is written in native order, just as ReadWord will read it back.
  void Put(size_t offset, uint32_t v) { std::memcpy(data() + offset, &v, 4); }
};

std::vector<uint8_t> SampleBank() {
  banks::CBankWriter writer;
  writer.AddRawImage(3, 1, {1, 2, 3});  // 22 bytes, padded to 24
  // Every byte pair here has bit 0 clear, so it is four 2-byte single-pixel runs, enough for 2 × 2
  // pixels.
  writer.AddRunLengthImage(2, 2, {7 << 6, 7 << 6, 7 << 6, 9 << 6});
  // 256 glyphs of advance 2, each with 2 × 3 blank bits.
  std::vector<banks::CGlyph> glyphs(256, banks::CGlyph{2, std::vector<bool>(2 * 3)});
  writer.AddFont(2, 3, glyphs);
  return writer.Finish();
}

TEST(Bank, FindsItemsByNumberOnFourByteBoundaries) {
  Bytes bank(SampleBank());
  ASSERT_TRUE(CBank::Check(bank.data(), bank.size).ok());
  CBank view(bank.data());
  EXPECT_EQ(view.Count(), 3);
  EXPECT_EQ(view.Size(), bank.size);
  const CBankItem* raw = view.Item(0);
  EXPECT_EQ(raw->kind, kRawImage);
  EXPECT_EQ(raw->size, 22u);
  // The first item has offset 0 and so starts at the data area: 16 + 12 bytes in for three items.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(raw) - bank.data(), 16 + 4 * 3);
  const CBankItem* runs = view.Item(1);
  EXPECT_EQ(runs->kind, kRunLengthImage);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(runs) - reinterpret_cast<const uint8_t*>(raw), 24);
  // Packing both sides into one value checks that width and height are each 2.
  EXPECT_EQ((runs->width << 8) | runs->height, 0x202u);
  EXPECT_EQ(view.Item(2)->kind, kBitmapFont);
  EXPECT_EQ(view.Item(2)->size, FontItemBytes(2, 3));
  // Worked example: a glyph of 13 rows at one word per row takes (13 + 1) × 2 = 28 bytes, and 256
  // × 28 + 16 = 7184.
  EXPECT_EQ(FontItemBytes(11, 13), 7184u);
}

TEST(Bank, CheckNamesTheFirstFaultAndItsOffset) {
  const std::vector<uint8_t> good = SampleBank();
  // The offset table starts at byte 12, and the data area follows the three offsets and the
  // data-size word.
  const size_t data = 16 + 4 * 3;  // data area of the sample bank
  const size_t runs_item = data + 24;
  const size_t font_item = runs_item + 24;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* why;
  } cases[] = {
      {"first word", [](Bytes& b) { b.Put(0, 1); }, "at offset 0: first word not 0"},
      {"size", [](Bytes& b) { b.Put(4, 12); }, "at offset 4: bank size differs"},
      {"count", [](Bytes& b) { b.Put(8, 0x40000000); }, "at offset 8: item count beyond"},
      {"data size", [](Bytes& b) { b.Put(24, 4); }, "at offset 24: data area size differs"},
      {"alignment", [](Bytes& b) { b.Put(16, 2); }, "at offset 16: item not on a 4-byte"},
      {"offset", [](Bytes& b) { b.Put(12, 0x100000); }, "at offset 12: item beyond the data area"},
      {"item size", [data](Bytes& b) { b.Put(data + 4, 0x7FFFFFF0); }, "item size outside"},
      {"tiny item", [data](Bytes& b) { b.Put(data + 4, 4); }, "item size outside"},
      {"raw pixels", [data](Bytes& b) { b.Put(data + 8, 4); }, "raw image shorter"},
      {"huge", [data](Bytes& b) { b.Put(data + 12, 0x10000); }, "item too large"},
      {"runs", [runs_item](Bytes& b) { b.Put(runs_item + 12, 3); },
       "runs end before the last pixel"},
      {"font", [font_item](Bytes& b) { b.Put(font_item + 12, 4); },
       "font shorter than its 256 glyphs"},
      {"advance", [font_item](Bytes& b) { b.data()[font_item + 16 + 8 * 5] = 3; },
       "advance beyond the cell"},
  };
  for (const Case& c : cases) {
    Bytes bank(good);
    c.spoil(bank);
    const platform::Status why = CBank::Check(bank.data(), bank.size);
    EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt) << c.name;
    EXPECT_NE(why.ToString().find(c.why), std::string::npos) << c.name << ": " << why.ToString();
  }
  // Every fifth shorter length must fail, whether because the bank is too short for a header or
  // because its size word no longer matches the length.
  for (size_t cut = 0; cut < good.size(); cut += 5) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + cut);
    Bytes bank(shorter);
    EXPECT_FALSE(CBank::Check(bank.data(), cut).ok()) << cut;
  }
}

}  // namespace
}  // namespace fw
