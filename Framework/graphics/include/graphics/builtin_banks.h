// The image bank and the font bank built into the program.
//
// Both are constant data made at build time; they are trusted, so look-ups
// check the number only with an assert. The small-variant choices come from
// the skin (SMALL_ICONS and SMALL_FONTS read 1); callers pass them in.
#pragma once

#include <cstdint>

#include "graphics/bank.h"
#include "graphics/font.h"

namespace fw {

inline constexpr int32_t kImageCount = 48;
inline constexpr int32_t kFontCount = 8;
// Added to an image number when the skin asks for small icons.
inline constexpr int32_t kSmallIconOffset = 26;
// Added to a font number when the skin asks for small fonts; only fonts 0-2
// have small variants.
inline constexpr int32_t kSmallFontOffset = 5;

const CBank& ImageBank();
const CBank& FontBank();

// Image `number` (plus kSmallIconOffset with small icons), which must then be
// below kImageCount.
const CBankItem* ImageByNumber(int32_t number, bool small_icons);
// Font `number` (plus kSmallFontOffset with small fonts), which must then be
// below kFontCount.
CBitmapFont FontByNumber(int32_t number, bool small_fonts);

}  // namespace fw
