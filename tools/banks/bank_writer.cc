/*
 * Serialises images and fonts into bank bytes. Each Add call builds one complete item and queues
 * it in the order of the calls. An item is a header of four little-endian 32-bit words (kind, size
 * including the header, width, height) followed by its content. Finish packs the queued items
 * behind a bank header and an offset table, and WriteFile puts the result on disk.
 */
#include "bank_writer.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics/bank.h"
#include "graphics/colour.h"
#include "graphics/font.h"

namespace fw::banks {
namespace {

// Little-endian, so the low byte goes out first; PutHalf does the same for 16 bits.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutHalf(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Header(uint32_t kind, size_t content_bytes, uint32_t width, uint32_t height) {
  std::vector<uint8_t> item;
  PutWord(item, kind);
  PutWord(item, static_cast<uint32_t>(kBankItemHeaderBytes + content_bytes));
  PutWord(item, width);
  PutWord(item, height);
  return item;
}

}  // namespace

std::vector<uint8_t> EncodeRuns(const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size();) {
    const uint16_t colour = ImageColour(pixels[i]);
    size_t length = 1;
    // A run ignores row ends, since the encoder is never given the width.
    while (i + length < pixels.size() && length < size_t{kLongestRun} &&
           ImageColour(pixels[i + length]) == colour) {
      ++length;
    }
    // Red and the top five green bits stay in place, blue moves up one bit, and bit 0 becomes the
    // run flag. For example, 0xFFFF becomes 0xFFFE and is written FE FF. A run then adds one byte
    // holding its length minus 2, so byte values 0 to 255 cover runs of 2 to 257, while a lone
    // pixel costs no extra byte.
    const auto word = static_cast<uint16_t>((colour & 0xFFC0) | (colour & 0x1F) << 1);
    if (length == 1) {
      PutHalf(out, word);
    } else {
      PutHalf(out, word | 1);
      out.push_back(static_cast<uint8_t>(length - 2));
    }
    i += length;
  }
  return out;
}

void CBankWriter::AddRawImage(int width, int height, const std::vector<uint16_t>& pixels) {
  assert(pixels.size() == size_t(width) * height && "one colour per pixel");
  // Raw content is two bytes per pixel, stored as given, so bit 5 survives here, unlike in
  // run-length items.
  std::vector<uint8_t> item = Header(kRawImage, pixels.size() * 2, width, height);
  for (uint16_t c : pixels) PutHalf(item, c);
  items_.push_back(std::move(item));
}

void CBankWriter::AddRunLengthImage(int width, int height, const std::vector<uint16_t>& pixels) {
  assert(pixels.size() == size_t(width) * height && "one colour per pixel");
  std::vector<uint8_t> runs = EncodeRuns(pixels);
  std::vector<uint8_t> item = Header(kRunLengthImage, runs.size(), width, height);
  item.insert(item.end(), runs.begin(), runs.end());
  items_.push_back(std::move(item));
}

void CBankWriter::AddFont(int cell_width, int height, const std::vector<CGlyph>& glyphs) {
  assert(glyphs.size() == 256 && "a font has a glyph for every byte");
  const int words = FontWordsPerRow(cell_width);
  // The size field comes from FontItemBytes, not from the bytes written below. That size has to
  // match a 2-byte advance plus `height` rows of `words` 16-bit words for each glyph.
  std::vector<uint8_t> item = Header(
      kBitmapFont, FontItemBytes(cell_width, height) - kBankItemHeaderBytes, cell_width, height);
  for (const CGlyph& glyph : glyphs) {
    assert(glyph.advance >= 0 && glyph.advance <= cell_width && "advance within the cell");
    assert(glyph.pixels.size() == size_t(cell_width) * height && "one pixel per cell");
    PutHalf(item, static_cast<uint16_t>(glyph.advance));
    for (int row = 0; row < height; ++row) {
      for (int w = 0; w < words; ++w) {
        uint16_t bits = 0;
        for (int b = 0; b < 16; ++b) {
          const int column = w * 16 + b;
          // The leftmost column goes in the top bit. Columns at or past the advance stay zero,
          // including the padding past cell_width, and the advance check also keeps the index
          // inside the row.
          if (column < glyph.advance && glyph.pixels[size_t(row) * cell_width + column]) {
            bits |= static_cast<uint16_t>(0x8000 >> b);
          }
        }
        PutHalf(item, bits);
      }
    }
  }
  items_.push_back(std::move(item));
}

void CBankWriter::AddItem(uint32_t kind, uint32_t width, uint32_t height,
                          const std::vector<uint8_t>& content) {
  std::vector<uint8_t> item = Header(kind, content.size(), width, height);
  item.insert(item.end(), content.begin(), content.end());
  items_.push_back(std::move(item));
}

std::vector<uint8_t> CBankWriter::Finish() const {
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (const auto& item : items_) {
    // Offsets count from the start of the item area, not from the start of the bank, and each item
    // is zero-padded to a multiple of four bytes.
    offsets.push_back(static_cast<uint32_t>(data.size()));
    data.insert(data.end(), item.begin(), item.end());
    data.resize((data.size() + 3) & ~size_t{3}, 0);
  }
  // A closing offset marks the end, so item i spans offsets[i] to offsets[i+1], padding included.
  // For example, items of 20 and 18 bytes give offsets 0, 20 and 40.
  offsets.push_back(static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> bank;
  const size_t total = kBankHeaderBytes + 4 * offsets.size() + data.size();
  PutWord(bank, 0);
  PutWord(bank, static_cast<uint32_t>(total));
  PutWord(bank, static_cast<uint32_t>(items_.size()));
  for (uint32_t offset : offsets) PutWord(bank, offset);
  bank.insert(bank.end(), data.begin(), data.end());
  return bank;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
  // Written aside and renamed, so a failed build never leaves half a file.
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    *why = temporary + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failing close counts as a failed write.
  ok = (std::fclose(f) == 0) && ok;
  // Only a fully written temporary replaces `path`. On any later failure the temporary is deleted
  // and `why` is set, while success leaves `why` untouched.
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    *why = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  if (!ok) {
    *why = temporary + ": write failed";
    std::remove(temporary.c_str());
  }
  return ok;
}

}  // namespace fw::banks
