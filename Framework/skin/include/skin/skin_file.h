// The loose skin file and the value forms of the skin.
//
// A skin file is 8-bit text in the installer charset, one "key = value" pair
// a line:
//   - lines end at line feeds; empty lines give nothing, and a line that
//     starts with a double quote runs to the next double quote;
//   - a line whose very first character is # is a comment;
//   - key and value are the first two tokens of the line cut at "=" (a value
//     that starts with a double quote runs to the next one, so it may hold
//     "="), each trimmed of blanks, tabs and carriage returns;
//   - a pair with an empty key is dropped; repeated keys are all kept.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "storage/byte_source.h"

namespace fw {

struct CSkinEntry {
  CNarrowString key;
  CNarrowString value;
};

// The pairs of a skin file, in file order.
std::vector<CSkinEntry> ParseSkinFile(CRef<CByteSource> source);

// An integer value: an optional minus sign and decimal digits, nothing else
// (32-bit, wrapping). False for anything else, leaving *value alone.
bool ParseSkinInteger(const CNarrowString& text, int32_t* value);

// A colour value: three integers separated, and optionally enclosed, by any
// of "(", ",", ")", with blanks, tabs and carriage returns around each, as in
// "(255,128,0)" or "255, 128, 0". Packed as RGB 5-6-5. False for anything
// else, leaving *colour alone.
bool ParseSkinColour(const CNarrowString& text, uint16_t* colour);

// ((red >> 3) & 31) << 11 | ((green >> 2) & 2047) << 5 | (blue >> 3), kept to
// 16 bits: components above 255 spill into the neighbouring fields.
uint16_t PackSkinColour(int32_t red, int32_t green, int32_t blue);

}  // namespace fw
