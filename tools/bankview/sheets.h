// Sheets of every glyph of every font and of every image of a bank, for
// looking at the artwork.
#pragma once

#include "graphics/bank.h"
#include "graphics/canvas.h"
#include "graphics/font.h"

namespace fw::bankview {

// All 256 glyphs of every font of `fonts` in 16 x 16 grids (row = high hex
// digit), each cell shaded over its advance, with a line of sample text per
// font; labels are drawn in `label_font`.
CRef<CCanvas> FontSheet(const CBank& fonts, const CBitmapFont& label_font);

// Every image of `images` with its number and size, drawn with the default
// transparent colour left out over a light background.
CRef<CCanvas> ImageSheet(const CBank& images, const CBitmapFont& label_font);

// `canvas` enlarged `factor` times, each pixel a square.
CRef<CCanvas> Enlarge(const CCanvas& canvas, int factor);

}  // namespace fw::bankview
