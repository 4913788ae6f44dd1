/*
 * Gives the program's built-in image and font banks. These are wrapped around bytes placed in
 * read-only data, each one built on first use. Images and fonts are looked up by number. The small
 * variants sit a fixed number of places later in the same bank, so the shift is applied before the
 * range assertion.
 */
#include "graphics/builtin_banks.h"

#include <cassert>

#include "builtin_bank_data.h"

namespace fw {

const CBank& ImageBank() {
  // The bank is built once, on first call. These bytes are never passed to CBank::Check here, and
  // only the tests check them.
  static const CBank bank(klb_image_bank);
  return bank;
}

const CBank& FontBank() {
  static const CBank bank(klb_font_bank);
  return bank;
}

const CBankItem* ImageByNumber(int32_t number, bool small_icons) {
  // With the test's offset of 26, image 20 becomes image 46 when small icons are asked for.
  if (small_icons) number += kSmallIconOffset;
  assert(number >= 0 && number < kImageCount && "image number beyond the bank");
  return ImageBank().Item(number);
}

CBitmapFont FontByNumber(int32_t number, bool small_fonts) {
  // Small fonts sit five places on, so font 1 becomes font 6.
  if (small_fonts) number += kSmallFontOffset;
  assert(number >= 0 && number < kFontCount && "font number beyond the bank");
  return CBitmapFont(FontBank().Item(number));
}

}  // namespace fw
