// Glyphs from FreeType's monochrome renderer with the face's own hinting:
// crisp one-bit letters at sizes of 8 to 33 pixels.
#include "font_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

#include "localisation/installer_charset.h"

namespace fw::banks {
namespace {

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// A glyph as FreeType renders it: ink rows relative to the baseline.
struct Raster {
  int advance = 0;
  int left = 0;  // first ink column from the pen
  int top = 0;   // rows of ink above the baseline
  int width = 0;
  int rows = 0;
  std::vector<bool> ink;  // rows x width
};

// The letter a code shows in the font: the soft hyphen as a hyphen.
char16_t LetterOf(int code) {
  if (code == 173) return u'-';
  return InstallerCharToUnicode(static_cast<uint8_t>(code));
}

// Accent patterns for the small fonts, two rows at most ('#' is ink).
enum Mark {
  kGrave,
  kAcute,
  kCircumflex,
  kTilde,
  kDiaeresis,
  kRing,
  kCaron,
  kBreve,
  kDoubleAcute,
  kDotAbove
};
const char* const kMarkRows[][2] = {
    {"#.", ".#"}, {".#", "#."},   {".#.", "#.#"},   {".#.#", "#.#."}, {"#.#", nullptr},
    {"##", "##"}, {"#.#", ".#."}, {"#..#", ".##."}, {"#.#", "#.#"},   {"#", nullptr},
};

struct Composed {
  char16_t letter;
  char16_t base;
  Mark mark;
};

// The letters of the character set with an accent above, by base letter
// (dotless i under the accents of i). Letters whose caron is an apostrophe
// beside the letter (ď, ľ, Ľ, ť) keep the face's own drawing.
constexpr Composed kComposed[] = {
    {u'À', u'A', kGrave},       {u'Á', u'A', kAcute},       {u'Â', u'A', kCircumflex},
    {u'Ã', u'A', kTilde},       {u'Ä', u'A', kDiaeresis},   {u'Å', u'A', kRing},
    {u'È', u'E', kGrave},       {u'É', u'E', kAcute},       {u'Ê', u'E', kCircumflex},
    {u'Ë', u'E', kDiaeresis},   {u'Ì', u'I', kGrave},       {u'Í', u'I', kAcute},
    {u'Î', u'I', kCircumflex},  {u'Ï', u'I', kDiaeresis},   {u'Ñ', u'N', kTilde},
    {u'Ò', u'O', kGrave},       {u'Ó', u'O', kAcute},       {u'Ô', u'O', kCircumflex},
    {u'Õ', u'O', kTilde},       {u'Ö', u'O', kDiaeresis},   {u'Ù', u'U', kGrave},
    {u'Ú', u'U', kAcute},       {u'Û', u'U', kCircumflex},  {u'Ü', u'U', kDiaeresis},
    {u'Ý', u'Y', kAcute},       {u'à', u'a', kGrave},       {u'á', u'a', kAcute},
    {u'â', u'a', kCircumflex},  {u'ã', u'a', kTilde},       {u'ä', u'a', kDiaeresis},
    {u'å', u'a', kRing},        {u'è', u'e', kGrave},       {u'é', u'e', kAcute},
    {u'ê', u'e', kCircumflex},  {u'ë', u'e', kDiaeresis},   {u'ì', u'ı', kGrave},
    {u'í', u'ı', kAcute},       {u'î', u'ı', kCircumflex},  {u'ï', u'ı', kDiaeresis},
    {u'ñ', u'n', kTilde},       {u'ò', u'o', kGrave},       {u'ó', u'o', kAcute},
    {u'ô', u'o', kCircumflex},  {u'õ', u'o', kTilde},       {u'ö', u'o', kDiaeresis},
    {u'ù', u'u', kGrave},       {u'ú', u'u', kAcute},       {u'û', u'u', kCircumflex},
    {u'ü', u'u', kDiaeresis},   {u'ý', u'y', kAcute},       {u'ÿ', u'y', kDiaeresis},
    {u'Ÿ', u'Y', kDiaeresis},   {u'Ă', u'A', kBreve},       {u'ă', u'a', kBreve},
    {u'Ć', u'C', kAcute},       {u'ć', u'c', kAcute},       {u'Č', u'C', kCaron},
    {u'č', u'c', kCaron},       {u'Ď', u'D', kCaron},       {u'Ě', u'E', kCaron},
    {u'ě', u'e', kCaron},       {u'Ĺ', u'L', kAcute},       {u'ĺ', u'l', kAcute},
    {u'Ń', u'N', kAcute},       {u'ń', u'n', kAcute},       {u'Ň', u'N', kCaron},
    {u'ň', u'n', kCaron},       {u'Ő', u'O', kDoubleAcute}, {u'ő', u'o', kDoubleAcute},
    {u'Ŕ', u'R', kAcute},       {u'ŕ', u'r', kAcute},       {u'Ř', u'R', kCaron},
    {u'ř', u'r', kCaron},       {u'Ś', u'S', kAcute},       {u'ś', u's', kAcute},
    {u'Š', u'S', kCaron},       {u'š', u's', kCaron},       {u'Ť', u'T', kCaron},
    {u'Ů', u'U', kRing},        {u'ů', u'u', kRing},        {u'Ű', u'U', kDoubleAcute},
    {u'ű', u'u', kDoubleAcute}, {u'Ź', u'Z', kAcute},       {u'ź', u'z', kAcute},
    {u'Ż', u'Z', kDotAbove},    {u'ż', u'z', kDotAbove},    {u'Ž', u'Z', kCaron},
    {u'ž', u'z', kCaron},
};

const Composed* FindComposed(char16_t letter) {
  for (const Composed& c : kComposed) {
    if (c.letter == letter) return &c;
  }
  return nullptr;
}

bool Load(FT_Face face, char16_t letter, int x_ppem, int y_ppem, Raster* out, std::string* why) {
  const FT_UInt index = FT_Get_Char_Index(face, letter);
  if (index == 0) {
    *why = "the face has no letter U+" + std::to_string(unsigned(letter));
    return false;
  }
  if (FT_Set_Pixel_Sizes(face, x_ppem, y_ppem) != 0 ||
      FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0) {
    *why = "FreeType cannot render U+" + std::to_string(unsigned(letter));
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->width = static_cast<int>(bitmap.width);
  out->rows = static_cast<int>(bitmap.rows);
  out->ink.assign(size_t(out->width) * out->rows, false);
  for (int y = 0; y < out->rows; ++y) {
    const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
    for (int x = 0; x < out->width; ++x)
      out->ink[size_t(y) * out->width + x] = row[x >> 3] & (0x80 >> (x & 7));
  }
  return true;
}

bool Printable(int code) { return !IsInstallerControlChar(static_cast<uint8_t>(code)); }

// Rows of ink above and below the baseline over `codes`.
bool Extent(FT_Face face, int size, int first, int last, int* ascent, int* descent,
            std::string* why) {
  *ascent = *descent = 0;
  for (int code = first; code <= last; ++code) {
    if (!Printable(code)) continue;
    Raster r;
    if (!Load(face, LetterOf(code), size, size, &r, why)) return false;
    if (r.rows == 0) continue;
    *ascent = std::max(*ascent, r.top);
    *descent = std::max(*descent, r.rows - r.top);
  }
  return true;
}

// The pixel size and baseline row (the first row below the baseline). A set
// size keeps the plain letters' descent at the bottom and leaves the spare
// rows above for accents; otherwise the largest size at which every letter
// fits, centred.
bool ChooseSize(FT_Face face, const CFontSpec& spec, int* ppem, int* baseline, std::string* why) {
  int ascent, descent;
  if (spec.pixel_size != 0) {
    if (!Extent(face, spec.pixel_size, 33, 126, &ascent, &descent, why)) return false;
    if (ascent + descent > spec.height) {
      *why = "plain letters taller than the cell at size " + std::to_string(spec.pixel_size);
      return false;
    }
    *ppem = spec.pixel_size;
    *baseline = spec.height - descent;
    return true;
  }
  for (int size = spec.height; size > 4; --size) {
    if (!Extent(face, size, 0, 255, &ascent, &descent, why)) return false;
    if (ascent + descent <= spec.height) {
      *ppem = size;
      *baseline = ascent + (spec.height - ascent - descent) / 2;
      return true;
    }
  }
  *why = "no size fits the cell height";
  return false;
}

// The advance a raster needs: its own, or more when the ink reaches past it.
int Needed(const Raster& r) { return std::max(r.advance, std::max(r.left, 0) + r.width); }

bool FitsRows(const Raster& r, int baseline, int height) {
  return r.rows == 0 || (baseline - r.top >= 0 && baseline - r.top + r.rows <= height);
}

// `letter` at `ppem`, or smaller where it is too tall for the cell, and
// narrower where it is too wide.
bool RenderLetter(FT_Face face, char16_t letter, const CFontSpec& spec, int ppem, int baseline,
                  Raster* r, std::string* why) {
  for (int size = ppem; size > ppem / 2; --size) {
    for (int x_size = size; x_size > size / 2; --x_size) {
      if (!Load(face, letter, x_size, size, r, why)) return false;
      if (Needed(*r) <= spec.cell_width) break;
    }
    if (FitsRows(*r, baseline, spec.height)) break;
  }
  return true;
}

// Ink placed in the cell: the pen at column 0, a negative left side moved in.
CGlyph Place(const Raster& r, const CFontSpec& spec, int baseline, int advance) {
  CGlyph glyph{advance, std::vector<bool>(size_t(spec.cell_width) * spec.height)};
  const int left = std::max(r.left, 0);
  for (int y = 0; y < r.rows; ++y) {
    const int row = baseline - r.top + y;
    if (row < 0 || row >= spec.height) continue;
    for (int x = 0; x < r.width; ++x) {
      const int column = left + x;
      if (column < spec.cell_width && r.ink[size_t(y) * r.width + x]) {
        glyph.pixels[size_t(row) * spec.cell_width + column] = true;
      }
    }
  }
  return glyph;
}

// Puts `mark` over the ink of `glyph`: one blank row between them where the
// cell has room, none where it has not. A narrow letter that reaches the top
// of the cell (l) takes the mark at its upper right instead, as the face
// does with the caron of ľ; a wide one has its top cut off. The advance
// grows to hold the mark.
void AddMark(CGlyph& glyph, Mark mark, int cell_width, int height) {
  int top = height, left = cell_width, right = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < glyph.advance; ++x) {
      if (!glyph.pixels[size_t(y) * cell_width + x]) continue;
      top = std::min(top, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (right < 0) return;
  const char* const* rows = kMarkRows[mark];
  const int mark_rows = rows[1] ? 2 : 1;
  const int mark_width = static_cast<int>(std::strlen(rows[0]));
  int mark_top = top - mark_rows - (top - mark_rows - 1 >= 0 ? 1 : 0);
  int mark_left = std::max(0, left + (right - left + 2 - mark_width) / 2);
  if (mark_top < 0 && right - left < 2) {
    mark_top = top;
    mark_left = right + 2;
  } else if (mark_top < 0) {
    mark_top = 0;
    for (int y = 0; y < mark_rows; ++y) {
      for (int x = 0; x < cell_width; ++x) glyph.pixels[size_t(y) * cell_width + x] = false;
    }
  }
  mark_left = std::max(0, std::min(mark_left, cell_width - mark_width));
  glyph.advance = std::min(cell_width, std::max(glyph.advance, mark_left + mark_width));
  for (int y = 0; y < mark_rows; ++y) {
    for (int x = 0; x < mark_width; ++x) {
      const int column = mark_left + x;
      if (rows[y][x] == '#' && column < cell_width) {
        glyph.pixels[size_t(mark_top + y) * cell_width + column] = true;
      }
    }
  }
}

// Renders `letter` as its base letter with a hand-drawn accent.
bool Compose(FT_Face face, const Composed& composed, const CFontSpec& spec, int ppem, int baseline,
             CGlyph* glyph, std::string* why) {
  Raster r;
  if (!RenderLetter(face, composed.base, spec, ppem, baseline, &r, why)) return false;
  *glyph = Place(r, spec, baseline, std::min(Needed(r), spec.cell_width));
  AddMark(*glyph, composed.mark, spec.cell_width, spec.height);
  return true;
}

}  // namespace

bool RenderFont(const std::string& face_path, const CFontSpec& spec, std::vector<CGlyph>* glyphs,
                std::string* why) {
  FT_Library raw_library;
  if (FT_Init_FreeType(&raw_library) != 0) {
    *why = "FreeType does not start";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw_library);
  FT_Face raw_face;
  if (FT_New_Face(raw_library, face_path.c_str(), 0, &raw_face) != 0) {
    *why = face_path + ": not a face FreeType can open";
    return false;
  }
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);

  int ppem, baseline;
  if (!ChooseSize(raw_face, spec, &ppem, &baseline, why)) return false;
  glyphs->assign(256, CGlyph{0, std::vector<bool>(size_t(spec.cell_width) * spec.height)});
  for (int code = 0; code < 256; ++code) {
    if (!Printable(code)) continue;
    const char16_t letter = LetterOf(code);
    const Composed* composed = spec.pixel_size != 0 ? FindComposed(letter) : nullptr;
    if (composed) {
      if (!Compose(raw_face, *composed, spec, ppem, baseline, &(*glyphs)[code], why)) return false;
      continue;
    }
    Raster r;
    if (!RenderLetter(raw_face, letter, spec, ppem, baseline, &r, why)) return false;
    (*glyphs)[code] = Place(r, spec, baseline, std::min(Needed(r), spec.cell_width));
  }
  // Where hinting has drawn an accented letter exactly like another letter,
  // its accent is drawn by hand instead.
  for (int code = 0; code < 256; ++code) {
    const Composed* composed = FindComposed(LetterOf(code));
    if (!composed || spec.pixel_size != 0) continue;
    for (int other = 0; other < 256; ++other) {
      if (other == code || !Printable(other)) continue;
      const CGlyph& a = (*glyphs)[code];
      const CGlyph& b = (*glyphs)[other];
      if (a.advance == b.advance && a.pixels == b.pixels) {
        if (!Compose(raw_face, *composed, spec, ppem, baseline, &(*glyphs)[code], why))
          return false;
        break;
      }
    }
  }
  int widest = 0;
  for (const CGlyph& g : *glyphs) widest = std::max(widest, g.advance);
  (*glyphs)[9].advance = (*glyphs)[' '].advance;
  // The em dash takes the full cell when no letter does, so that the widest
  // advance is the cell width.
  if (widest < spec.cell_width) {
    const int dash = 151;
    Raster r;
    int x_size = ppem;
    do {
      if (!Load(raw_face, LetterOf(dash), ++x_size, ppem, &r, why)) return false;
    } while (Needed(r) < spec.cell_width && x_size < 4 * ppem);
    (*glyphs)[dash] = Place(r, spec, baseline, spec.cell_width);
  }
  return true;
}

}  // namespace fw::banks
