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

struct CImageSize {
  int32_t width;
  int32_t height;
};

// Width and height of every image of the image bank, by number; the bank
// generator draws each image at its size.
inline constexpr CImageSize kImageSizes[kImageCount] = {
    {186, 101}, {103, 56},  {46, 46},   {34, 34}, {61, 61}, {40, 40},   {61, 61},  {40, 40},
    {61, 61},   {40, 40},   {61, 61},   {40, 40}, {35, 35}, {23, 23},   {35, 35},  {23, 23},
    {61, 61},   {40, 40},   {61, 61},   {40, 40}, {46, 46}, {34, 34},   {34, 34},  {23, 23},
    {34, 34},   {23, 23},   {480, 272}, {46, 46}, {34, 34}, {34, 34},   {23, 23},  {34, 34},
    {23, 23},   {41, 41},   {28, 28},   {41, 41}, {28, 28}, {238, 129}, {158, 87}, {320, 170},
    {320, 240}, {320, 240}, {480, 272}, {81, 23}, {46, 46}, {34, 34},   {13, 35},  {9, 23},
};

const CBank& ImageBank();
const CBank& FontBank();

// Image `number` (plus kSmallIconOffset with small icons), which must then be
// below kImageCount.
const CBankItem* ImageByNumber(int32_t number, bool small_icons);
// Font `number` (plus kSmallFontOffset with small fonts), which must then be
// below kFontCount.
CBitmapFont FontByNumber(int32_t number, bool small_fonts);

}  // namespace fw
