// Bank look-up and the check of banks that come from outside the program.
#include "graphics/bank.h"

#include <cassert>
#include <cstring>

#include "graphics/font.h"

namespace fw {
namespace {

// Sizes beyond any screen or glyph cell; keeps every product below in range.
constexpr uint32_t kLargestSide = 0x7FFF;

// The word is copied with memcpy in native byte order rather than read through a cast.
uint32_t ReadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The offset travels inside the Status. The tests find it in ToString as "at offset N: ...".
platform::Status Fail(size_t offset, const char* what) {
  return platform::Status(platform::StatusCode::kCorrupt, what, {}, static_cast<int64_t>(offset));
}

// True iff the runs at `content` (`bytes` long) reach `pixels` pixels.
bool RunsCover(const uint8_t* content, size_t bytes, uint64_t pixels, size_t* fault) {
  // Each run is 2 bytes and covers one pixel, unless bit 0 of its first byte is set. In that case
  // the run is 3 bytes and covers its third byte plus 2 pixels, so it covers 2 to 257 pixels.
  size_t at = 0;
  uint64_t covered = 0;
  while (covered < pixels) {
    // Running out of bytes ends the walk early. `at` then marks where the missing run would begin,
    // and that is reported as the fault.
    if (at + 2 > bytes) break;
    uint64_t length = 1;
    if (content[at] & 1) {
      if (at + 3 > bytes) break;
      // The addition of 2u turns a stored 0 into a run of 2 pixels.
      length = content[at + 2] + 2u;
      at += 3;
    } else {
      at += 2;
    }
    covered += length;
  }
  *fault = at;
  // Runs may cover more than `pixels`, because the last run can overshoot. Only falling short
  // fails the check.
  return covered >= pixels;
}

platform::Status CheckItem(const uint8_t* item, size_t room, size_t offset) {
  // `room` runs from this item's start to the end of the data area, so both the header and the
  // stated size must fit inside it.
  if (room < kBankItemHeaderBytes) return Fail(offset, "item header beyond the data area");
  CBankItem header;
  std::memcpy(&header, item, sizeof header);
  // A size below the header would make `content_bytes` wrap below zero, so it is refused here.
  if (header.size < kBankItemHeaderBytes || header.size > room) {
    return Fail(offset + 4, "item size outside the data area");
  }
  // The width field sits at offset 8 in the header, and the same offset is reported when only the
  // height is too large.
  if (header.width > kLargestSide || header.height > kLargestSide) {
    return Fail(offset + 8, "item too large");
  }
  const uint8_t* content = item + kBankItemHeaderBytes;
  const size_t content_bytes = header.size - kBankItemHeaderBytes;
  const uint64_t pixels = uint64_t{header.width} * header.height;
  if (header.kind == kBitmapFont) {
    const auto cell = static_cast<int32_t>(header.width);
    // Checking the whole font's size first ensures that all 256 advance reads below stay inside
    // the item.
    if (FontItemBytes(cell, static_cast<int32_t>(header.height)) > header.size) {
      return Fail(offset + 4, "font shorter than its 256 glyphs");
    }
    // Each glyph is a 16-bit advance followed by `height` rows of words. For the test font (cell
    // 2, height 3) this gives 8 bytes per glyph, which is why the test spoils glyph 5 at 16 + 8 ×
    // 5.
    const size_t glyph_bytes = (size_t{header.height} * FontWordsPerRow(cell) + 1) * 2;
    for (size_t g = 0; g < 256; ++g) {
      uint16_t advance;
      std::memcpy(&advance, content + g * glyph_bytes, 2);
      if (advance > header.width) {
        return Fail(offset + kBankItemHeaderBytes + g * glyph_bytes, "advance beyond the cell");
      }
    }
  } else if (header.kind < 0x100) {
    if (pixels * 2 > content_bytes) return Fail(offset + 4, "raw image shorter than its pixels");
  } else if (header.kind < 0x200) {
    size_t fault;
    if (!RunsCover(content, content_bytes, pixels, &fault)) {
      return Fail(offset + kBankItemHeaderBytes + fault, "runs end before the last pixel");
    }
  }
  // Other kinds, apart from the font kind, get only the header checks above.
  return platform::Status();
}

}  // namespace

platform::Status CBank::Check(const uint8_t* bytes, size_t size) {
  // The bank's words are read at 4-byte steps and items are cast in place, so the buffer must
  // start aligned.
  assert(reinterpret_cast<uintptr_t>(bytes) % 4 == 0 && "banks are read as aligned words");
  // At least 16 bytes are needed: the 12-byte header plus the data-size word that follows the
  // offset table.
  if (size < kBankHeaderBytes + 4) return Fail(0, "shorter than a bank header");
  if (ReadWord(bytes) != 0) return Fail(0, "first word not 0");
  // The second word must equal the whole file size.
  if (ReadWord(bytes + 4) != size) return Fail(4, "bank size differs from the file size");
  const uint32_t count = ReadWord(bytes + 8);
  // The bound leaves room for `count` offset words plus the data-size word, and it cannot
  // overflow. For example, 0x40000000 items fail in the test.
  if (count > (size - kBankHeaderBytes - 4) / 4) return Fail(8, "item count beyond the bank");
  // For example, with 3 items the data starts at 12 + 4 × 4 = 28. The data-size word sits just
  // before that, at 24.
  const size_t data_start = kBankHeaderBytes + 4 * (size_t{count} + 1);
  const uint32_t data_size = ReadWord(bytes + data_start - 4);
  // The data area must end exactly at the file's end, with no slack bytes after it.
  if (data_start + data_size != size) return Fail(data_start - 4, "data area size differs");
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kBankHeaderBytes + 4 * size_t{i};
    const uint32_t offset = ReadWord(bytes + at);
    if (offset % 4 != 0) return Fail(at, "item not on a 4-byte boundary");
    // Offsets count from the data start. An offset equal to `data_size` passes here but leaves no
    // room, so CheckItem then fails on the item header.
    if (offset > data_size) return Fail(at, "item beyond the data area");
    platform::Status item =
        CheckItem(bytes + data_start + offset, data_size - offset, data_start + offset);
    // The first faulty item ends the check, so each call reports only one fault.
    if (!item.ok()) return item;
  }
  return platform::Status();
}

const CBankItem* CBank::Item(int32_t index) const {
  assert(index >= 0 && index < Count() && "bank item number out of range");
  // The data start is derived exactly as in Check, from the item count in the header.
  const size_t data_start = kBankHeaderBytes + 4 * (size_t(Count()) + 1);
  return reinterpret_cast<const CBankItem*>(bytes_ + data_start +
                                            Word(kBankHeaderBytes + 4 * size_t(index)));
}

}  // namespace fw
