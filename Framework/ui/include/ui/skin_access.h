// What the framework takes from the skin: the system colours, the title-bar
// height, and fonts and images with their small variants. Without a skin the
// skin's own defaults apply.
//
// Font and image numbers often come from skin files: a number that leaves
// the banks (also through the small-variant offset) gives font 0 and no
// image rather than a read past a bank.
#pragma once

#include <cstdint>

#include "graphics/bank.h"
#include "graphics/colour.h"
#include "graphics/font.h"

namespace fw {

enum SystemColourNumber : int32_t {
  kWhite = 0,
  kLightGray = 1,
  kMiddleGray = 2,
  kDarkGray = 3,
  kBlack = 4,
  kBlue = 5,
  kSelectionColour = 6,
  kWindowBackground = 7,
};

Colour SystemColour(int32_t number);
// WINDOWTITLE_HEIGHT (19).
int32_t TitleBarHeight();
CBitmapFont UiFont(int32_t number);
// Null when the number leaves the image bank.
const CBankItem* UiImage(int32_t number);

}  // namespace fw
