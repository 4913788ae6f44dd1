/*
 * Gives UI code its system colours, title-bar height, fonts and images from the current skin. When
 * no skin is current, it falls back to built-in defaults.
 */
#include "ui/skin_access.h"

#include "graphics/builtin_banks.h"
#include "skin/skin.h"

namespace fw {
namespace {

// The skin's defaults of the system colours.
constexpr Colour kDefaultColours[8] = {
    PackColour(255, 255, 255), PackColour(192, 192, 192), PackColour(160, 160, 160),
    PackColour(128, 128, 128), PackColour(0, 0, 0),       PackColour(8, 56, 176),
    PackColour(10, 36, 106),   PackColour(192, 192, 192),
};

}  // namespace

Colour SystemColour(int32_t number) {
  if (CSkin* skin = CSkin::Current()) return skin->SystemColour(number);
  // Without a skin, numbers outside 0 to 7 give colour 0.
  return number >= 0 && number < 8 ? kDefaultColours[number] : 0;
}

int32_t TitleBarHeight() {
  CSkin* skin = CSkin::Current();
  // Without a skin the height is 19.
  return skin ? skin->TitleBarHeight() : 19;
}

CBitmapFont UiFont(int32_t number) {
  CSkin* skin = CSkin::Current();
  const bool small = skin && skin->SmallFonts();
  const int32_t actual = number + (small ? kSmallFontOffset : 0);
  // The range check uses the number after the small-font offset, and a failed check returns font 0
  // in its normal size.
  if (actual < 0 || actual >= kFontCount) return FontByNumber(0, false);
  return FontByNumber(number, small);
}

const CBankItem* UiImage(int32_t number) {
  CSkin* skin = CSkin::Current();
  const bool small = skin && skin->SmallIcons();
  const int32_t actual = number + (small ? kSmallIconOffset : 0);
  // An image number out of range after the small-icon offset gives no image.
  if (actual < 0 || actual >= kImageCount) return nullptr;
  return ImageByNumber(number, small);
}

}  // namespace fw
