// Renders the bitmap fonts of the font bank from a TrueType face.
#pragma once

#include <string>
#include <vector>

#include "bank_writer.h"

namespace fw::banks {

struct CFontSpec {
  int cell_width;
  int height;
  bool bold;
  // Pixel size of the face; 0: the largest at which every letter fits.
  int pixel_size;
};

// The eight fonts, by number: 5, 6 and 7 are the small variants of 0, 1 and 2.
// The small ones are too low for the face's own accented capitals: their
// size is set for the plain letters, and accents are drawn on by hand.
inline constexpr CFontSpec kBankFonts[8] = {
    {11, 13, false, 0}, {12, 13, true, 0}, {19, 19, true, 0}, {21, 25, false, 0},
    {27, 33, false, 0}, {8, 10, false, 8}, {9, 11, true, 9},  {10, 11, true, 9},
};

// One glyph per code of the installer character set, each showing the
// code's letter from the face at `face_path`, hinted for a one-bit raster.
// Without a set pixel size the face is sized so that every letter fits the
// cell height; with one, letters with accents above are drawn as their base
// letter and a small accent pattern placed over it. A letter too wide for
// the cell is rendered narrower. Control codes are empty with
// advance 0; the tab and the no-break space are blanks as wide as the space.
// The widest advance is the cell width. False with `why` when FreeType
// cannot open the face or lacks a letter.
bool RenderFont(const std::string& face_path, const CFontSpec& spec, std::vector<CGlyph>* glyphs,
                std::string* why);

}  // namespace fw::banks
