// Drawables: simple painters that a layout view places by element layout -
// panels, gauges, texts, pictures - and the holder that places a framed view
// the same way.
//
// A drawable paints its rectangle shifted by the origin it is given. Colours
// that meet image pixels are kept with bit 5 cleared (ImageColour).
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "graphics/bank.h"
#include "graphics/canvas.h"
#include "ui/framed_view.h"

namespace fw {

class CDrawable : public CRefObject {
 public:
  virtual void Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y);
  virtual void SetRect(const CRect& rect) { rect_ = rect; }
  const CRect& Rect() const { return rect_; }

 protected:
  CDrawable() = default;
  ~CDrawable() override = default;
  // The rectangle shifted by the origin.
  CRect Painted(int32_t origin_x, int32_t origin_y) const;

  CRect rect_{0, 0, 1, 1};
};

// Fills its rectangle; outlines it when the border is on.
class CPanel : public CDrawable {
 public:
  CPanel(Colour fill, bool border, Colour border_colour);
  void Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) override;
  Colour Fill() const { return fill_; }
  Colour BorderColour() const { return border_colour_; }

 protected:
  void Outline(CCanvas& canvas, const CRect& r) const;

  Colour fill_;
  bool border_;
  Colour border_colour_;
};

// A progress gauge: the background, then value / total of the width from
// the left in the fill colour, then the panel's border. With a total of 0
// nothing is filled.
class CGauge : public CPanel {
 public:
  CGauge(Colour fill, bool border, Colour border_colour, bool background, Colour background_colour);
  void Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) override;
  void SetTotal(int32_t total) { total_ = total; }
  void SetValue(int32_t value) { value_ = value; }
  int32_t Total() const { return total_; }
  int32_t Value() const { return value_; }
  // The width of the filled part for a rectangle `width` wide, between 0
  // and the width.
  int32_t FilledWidth(int32_t width) const;

 private:
  bool background_;
  Colour background_colour_;
  int32_t total_ = 0;
  int32_t value_ = 0;
};

// One line of text in a font, aligned in the rectangle (0 left/top,
// 1 centred, 2 right/bottom; others put it at coordinate 0 of the canvas).
class CTextDrawable : public CDrawable {
 public:
  CTextDrawable(Colour colour, int32_t font, int32_t align_x, int32_t align_y);
  void Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) override;
  void SetText(const CNarrowString& text) { text_ = text; }
  const CNarrowString& Text() const { return text_; }
  void SetColour(Colour colour) { colour_ = colour; }

 private:
  Colour colour_;
  int32_t font_;
  int32_t align_x_;
  int32_t align_y_;
  CNarrowString text_{"####"};
};

// An image at the rectangle's top-left corner, every pixel drawn.
class CPicture : public CDrawable {
 public:
  explicit CPicture(const CBankItem* image) : image_(image) {}
  void Paint(CCanvas& canvas, int32_t origin_x, int32_t origin_y) override;
  void SetImage(const CBankItem* image) { image_ = image; }
  const CBankItem* Image() const { return image_; }

 private:
  const CBankItem* image_;
};

// Places a framed view inside `container` (an item of the layout view) at
// its rectangle, and shows it the first time; paints nothing itself.
class CWidgetHolder : public CDrawable {
 public:
  CWidgetHolder(CFramedView* view, CScreenItem* container) : view_(view), container_(container) {}
  void SetRect(const CRect& rect) override;
  CFramedView* View() const { return view_.get(); }

 private:
  CRef<CFramedView> view_;
  CScreenItem* container_;
};

}  // namespace fw
