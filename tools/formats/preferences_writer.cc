/*
 * Encodes a preferences file from a fixed table of fields listed in file order, each with a kind
 * and a default. Set and SetText check a name and its kind against the table and record an
 * override for it. Encode writes the version word and then walks the table, using an override
 * where one exists and the default otherwise. The pair and item lists come from the public members
 * rather than from the overrides.
 */
#include "formats/preferences_writer.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "formats/byte_writer.h"

namespace formats {
namespace {

enum Kind { kByte, kInt, kDouble, kText, kCode, kBlock, kPairs, kItems };

// number serves byte, int and double fields, and text serves text, code and block fields; the
// other member is ignored for that field.
struct Field {
  const char* name;
  Kind kind;
  double number;  // default of a number field
  const char* text = "";
};

// Every field in file order, with its default.
constexpr Field kFields[] = {
    {"0.flag", kByte, 1},
    {"0.a", kInt, 5},
    {"0.b", kInt, 2},
    {"1.text", kText, 0},
    {"1.flag", kByte, 0},
    {"2.flag1", kByte, 0},
    {"2.flag2", kByte, 0},
    {"3.text1", kText, 0},
    {"3.text2", kText, 0},
    {"3.value", kInt, 0},
    {"3.block", kBlock, 0},
    {"3.flag", kByte, 0},
    {"3.factor1", kDouble, 0.25},
    {"3.factor2", kDouble, 0.2},
    {"3.factor3", kDouble, 0.4},
    {"3.factor4", kDouble, 0.76},
    {"4.mode", kByte, 0},
    {"4.flag2", kByte, 1},
    {"4.flag3", kByte, 1},
    {"4.flag4", kByte, 0},
    {"4.value1", kInt, 1},
    {"4.value2", kInt, 3},
    {"4.value3", kInt, 1},
    {"4.code", kCode, 0, "EUR"},
    {"4.value4", kInt, 2},
    {"4.distance_unit", kInt, 0},
    {"4.flag5", kByte, 0},
    {"4.value5", kInt, 0},
    {"4.value6", kInt, 0},
    {"5.value", kInt, 1003},
    {"5.value1", kInt, 0},
    {"5.value2", kInt, 0},
    {"5.value3", kInt, 0},
    {"6.voice_guidance", kByte, 1},
    {"6.flag2", kByte, 0},
    {"6.flag3", kByte, 0},
    {"6.flag4", kByte, 0},
    {"6.volume", kInt, 70},
    {"6.level1", kInt, 100},
    {"6.level2", kInt, 100},
    {"6.level3", kInt, 100},
    {"6.level4", kInt, 10},
    {"6.level5", kInt, 40},
    {"6.voice_language", kInt, 0},
    {"7.pairs", kPairs, 0},
    {"8.flag1", kByte, 1},
    {"8.value", kInt, 1},
    {"8.flag2", kByte, 1},
    {"8.flag3", kByte, 1},
    {"8.flag4", kByte, 1},
    {"8.flag5", kByte, 1},
    {"9.flag1", kByte, 1},
    {"9.value1", kInt, 0},
    {"9.flag2", kByte, 1},
    {"9.value2", kInt, -1},
    {"9.value3", kInt, 1},
    {"9.flag3", kByte, 1},
    {"9.interface_language", kInt, 2},
    {"9.keyboard", kInt, 0},
    {"9.items", kItems, 0},
    {"9.value_a", kInt, 0},
    {"9.value_b", kInt, 1},
    {"9.value_c", kInt, 2},
    {"9.value_d", kInt, 4},
    {"9.value_e", kInt, 3},
    {"9.flag4", kByte, 1},
    {"9.value4", kInt, 1},
    {"9.value5", kInt, 8},
    {"9.value6", kInt, 20},
    {"9.time_format", kInt, 0},
};

// Linear search by exact name; returns nullptr when the table does not hold the name.
const Field* Find(const std::string& name) {
  for (const Field& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

void Counted(ByteWriter& w, const std::string& text) {
  // A 32-bit byte count followed by the bytes, with no terminator.
  w.U32(static_cast<uint32_t>(text.size()));
  w.Bytes(text.data(), text.size());
}

}  // namespace

PrefsImage& PrefsImage::Set(const std::string& field, double value) {
  const Field* f = Find(field);
  assert(f && (f->kind == kByte || f->kind == kInt || f->kind == kDouble) && "not a number field");
  (void)f;
  // Overrides are kept by name, so setting a field again replaces its earlier value.
  numbers_[field] = value;
  return *this;
}

PrefsImage& PrefsImage::SetText(const std::string& field, const std::string& text) {
  const Field* f = Find(field);
  assert(f && (f->kind == kText || f->kind == kCode || f->kind == kBlock) && "not a text field");
  (void)f;
  texts_[field] = text;
  return *this;
}

std::vector<uint8_t> PrefsImage::Encode() const {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(version));
  for (const Field& f : kFields) {
    const auto number = numbers_.find(f.name);
    const double n = number != numbers_.end() ? number->second : f.number;
    const auto text = texts_.find(f.name);
    const std::string t = text != texts_.end() ? text->second : f.text;
    switch (f.kind) {
      case kByte:
        w.U8(static_cast<uint8_t>(n));
        break;
      case kInt:
        // Going through int32 keeps negative values in two's complement: the default -1 of
        // 9.value2 is written as FF FF FF FF.
        w.U32(static_cast<uint32_t>(static_cast<int32_t>(n)));
        break;
      case kDouble:
        // The double's bit pattern is written as eight little-endian bytes.
        w.U64(std::bit_cast<uint64_t>(n));
        break;
      case kText:
        Counted(w, t);
        break;
      case kCode: {
        // Always exactly 4 bytes: longer text is cut and shorter text is zero-padded, so the
        // default "EUR" becomes E, U, R, 0.
        char code[4] = {};
        std::memcpy(code, t.data(), std::min<size_t>(4, t.size()));
        w.Bytes(code, 4);
        break;
      }
      case kBlock: {
        // The same rule as the code, at 16 bytes.
        char block[16] = {};
        std::memcpy(block, t.data(), std::min<size_t>(16, t.size()));
        w.Bytes(block, 16);
        break;
      }
      // SetText accepts only text, code and block kinds, so this field cannot be set by name. It
      // is written as the text_pairs count, then each pair as two counted texts.
      case kPairs:
        w.U32(static_cast<uint32_t>(text_pairs.size()));
        for (const auto& [a, b] : text_pairs) {
          Counted(w, a);
          Counted(w, b);
        }
        break;
      case kItems:
        // A count, then each item as a 32-bit word.
        w.U32(static_cast<uint32_t>(items.size()));
        for (int32_t item : items) w.U32(static_cast<uint32_t>(item));
        break;
    }
  }
  return w.Take();
}

std::vector<std::string> PrefsImage::FieldNames() {
  std::vector<std::string> names;
  for (const Field& f : kFields) names.emplace_back(f.name);
  return names;
}

}  // namespace formats
