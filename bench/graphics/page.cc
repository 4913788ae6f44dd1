/*
 * Draws one fixed wizard page on a canvas for the graphics benchmarks: a frame with a banner and
 * title, two lines of text, two picture buttons, a volume slider and two navigation images. Each
 * call sets clip and origin to the whole screen first, so the result does not depend on the
 * canvas's earlier state. Images come from the built-in banks by number; keyed images leave
 * kTransparent pixels unpainted.
 */
#include "page.h"

#include "graphics/builtin_banks.h"
#include "graphics/font.h"

namespace fw::bench {
namespace {

// The key colour that DrawImageKeyed skips.
constexpr Colour kTransparent = 0x0410;

void Button(CCanvas& c, const CRect& r, int image, const char* caption, bool selected) {
  // A filled, outlined box with its picture centred near the top and its caption centred 3 pixels
  // above the bottom.
  c.FillRect(r, selected ? PackColour(255, 236, 160) : PackColour(236, 240, 246));
  c.Outline(r, PackColour(74, 87, 104));
  const CBankItem* picture = ImageByNumber(image, false);
  // Resets the origin before the image, so its position is the absolute one computed from `r`.
  c.SetOrigin(0, 0);
  c.DrawImageKeyed(picture, r.left + (r.Width() - int(picture->width)) / 2, r.top + 4,
                   kTransparent);
  const CBitmapFont font = FontByNumber(1, false);
  const CTextSize size = MeasureText(font, caption);
  DrawText(c, font, caption, r.left + (r.Width() - size.width) / 2, r.bottom - size.height - 3, 0);
}

}  // namespace

void DrawPage(CCanvas& c) {
  c.SetClip({0, 0, kScreenWidth - 1, kScreenHeight - 1});
  c.SetOrigin(0, 0);
  // Frame: lower background, upper band, separating line, banner, title.
  c.FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, PackColour(214, 222, 234));
  c.FillRect(0, 0, kScreenWidth - 1, 30, PackColour(19, 59, 128));
  c.FillRect(0, 31, kScreenWidth - 1, 32, PackColour(242, 167, 53));
  c.DrawImage(ImageByNumber(43, false), 6, 4);
  DrawText(c, FontByNumber(2, false), "Voice guidance", 100, 6, 0xFFFF);
  // Texts.
  const CBitmapFont body = FontByNumber(0, false);
  DrawText(c, body, "Choose whether the navigation speaks to you,", 16, 44, 0);
  DrawText(c, body, "and set the volume of its voice.", 16, 60, 0);
  // Two radio buttons with captions.
  Button(c, {40, 84, 200, 170}, 33, "Voice on", true);
  Button(c, {280, 84, 440, 170}, 35, "Voice off", false);
  // The volume slider: background, a ramp column by column, its outline, the thumb.
  c.FillRect(40, 180, 440, 214, PackColour(192, 192, 192));
  // 396 one-pixel columns from x 42 to 437; `p` runs 0 to 99, so x 198 gives p 50 and the colour
  // (205, 205, 255).
  for (int x = 0; x < 396; ++x) {
    const int p = x * 100 / 396;
    c.FillRect(42 + x, 194, 42 + x, 200, PackColour(uint8_t(255 - p), uint8_t(255 - p), 255));
  }
  c.Outline({41, 193, 438, 201}, 0);
  c.DrawImageKeyed(ImageByNumber(46, false), 300, 180, kTransparent);
  // A 2-pixel band around the slider, white and grey for its two edge colours.
  c.EdgeBand({36, 176, 444, 218}, 0xFFFF, PackColour(128, 128, 128), 2);
  // Navigation buttons.
  c.DrawImageKeyed(ImageByNumber(27, false), 8, 222, kTransparent);
  c.DrawImageKeyed(ImageByNumber(20, false), 426, 222, kTransparent);
}

}  // namespace fw::bench
