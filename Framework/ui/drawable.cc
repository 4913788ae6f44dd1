/*
 * Paints simple drawables onto a canvas. Each shifts its rect_ by the origin passed in, through
 * Painted, and draws there. A panel fills and optionally outlines. A gauge fills the share
 * value_/total_ of its width from the left over an optional background. A text drawable places its
 * measured text by alignment, and a picture draws its image at the shifted corner. CWidgetHolder
 * instead passes its rectangle on to a hosted view, attaching that view to container_ on first
 * use.
 */
#include "ui/drawable.h"

#include <algorithm>

#include "graphics/font.h"
#include "skin/skin.h"
#include "ui/skin_access.h"

namespace fw {

void CDrawable::Paint(CCanvas&, int32_t, int32_t) {}

CRect CDrawable::Painted(int32_t origin_x, int32_t origin_y) const {
  return {rect_.left + origin_x, rect_.top + origin_y, rect_.right + origin_x,
          rect_.bottom + origin_y};
}

CPanel::CPanel(Colour fill, bool border, Colour border_colour)
    : fill_(ImageColour(fill)), border_(border), border_colour_(ImageColour(border_colour)) {}

void CPanel::Outline(CCanvas& canvas, const CRect& r) const {
  if (border_) canvas.Outline(r, border_colour_);
}

void CPanel::Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) {
  const CRect r = Painted(origin_x, origin_y);
  canvas.FillRect(r, fill_);
  Outline(canvas, r);
}

CGauge::CGauge(Colour fill, bool border, Colour border_colour, bool background,
               Colour background_colour)
    : CPanel(fill, border, border_colour),
      background_(background),
      background_colour_(background_colour) {}

int32_t CGauge::FilledWidth(int32_t width) const {
  // A zero total fills nothing and avoids dividing by zero.
  if (total_ == 0) return 0;
  // The 64-bit product keeps width * value from overflowing. Clamping keeps the result in
  // 0..width: value 20 of 10 gives 200, clamped to width 100, and -3 gives -30, clamped to 0.
  const int64_t filled = int64_t{width} * value_ / total_;
  return static_cast<int32_t>(std::clamp<int64_t>(filled, 0, width));
}

void CGauge::Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) {
  const CRect r = Painted(origin_x, origin_y);
  // Background first, then the fill over it, then the outline on top.
  if (background_) canvas.FillRect(r, background_colour_);
  const int32_t filled = FilledWidth(r.Width());
  // The right edge is inclusive: 75 filled columns starting at 0 end at column 74.
  if (filled > 0) canvas.FillRect(r.left, r.top, r.left + filled - 1, r.bottom, fill_);
  Outline(canvas, r);
}

CTextDrawable::CTextDrawable(Colour colour, int32_t font, int32_t align_x, int32_t align_y)
    : colour_(colour), font_(font), align_x_(align_x), align_y_(align_y) {}

void CTextDrawable::Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) {
  const CRect r = Painted(origin_x, origin_y);
  const CBitmapFont font = UiFont(font_);
  const CTextSize size = MeasureText(font, text_.View());
  const int32_t x = AlignText(align_x_, r.left, r.right, size.width);
  const int32_t y = AlignText(align_y_, r.top, r.bottom, size.height);
  DrawText(canvas, font, text_.View(), x, y, colour_);
}

void CPicture::Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) {
  if (image_) canvas.DrawImage(image_, rect_.left + origin_x, rect_.top + origin_y);
}

void CWidgetHolder::SetRect(const CRect& rect) {
  CDrawable::SetRect(rect);
  // On the first call the view is not yet in container_, so it is placed as the front child and
  // shown. Later calls only move and size it.
  const bool attached = view_->Frame()->Parent() == container_;
  view_->Place(container_, rect.left, rect.top, rect.Width(), rect.Height(),
               (attached ? 0 : kPlaceFrontChild) | kPlaceMove | kPlaceSize);
  if (!attached) view_->Show(true);
}

}  // namespace fw
