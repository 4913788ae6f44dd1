// The stepped slider: a track of a colour ramp with a thumb at one of a
// number of positions.
//
// Pressing near the thumb drags it; pressing elsewhere on the track steps
// one position toward the press, and a release that did not move goes on to
// the position nearest the press from that side. Position changes notify
// kEventValueChanged; every release notifies kEventClicked.
#pragma once

#include <cstdint>

#include "graphics/bank.h"
#include "ui/framed_view.h"

namespace fw {

class CSlider : public CFramedView {
 public:
  CSlider();

  // When different: the position goes back to 0 if it is not below `count`.
  void SetPositionCount(int32_t count);
  // Ignored for the current position or one outside 0 .. count - 1.
  void SetPosition(int32_t position);
  void SetBaseHeight(int32_t height);
  void SetThumb(const CBankItem* image, Colour transparent);
  void SetColours(Colour background, Colour border, Colour bar_start, Colour bar_end);
  void SetCentreMode(bool centre) { centre_ = centre; }

  int32_t PositionCount() const { return count_; }
  int32_t Position() const { return position_; }
  int32_t BaseHeight() const { return base_height_; }

  // Geometry in client coordinates.
  CRect Track() const;
  int32_t ThumbWidth() const { return thumb_ ? static_cast<int32_t>(thumb_->width) : 0; }
  // The thumb's x at position `i`.
  int32_t PositionX(int32_t i) const;

  void PaintClient(CCanvas& canvas) override;
  void OnClientEvent(int32_t code, intptr_t parameter) override;

 protected:
  ~CSlider() override = default;

 private:
  void Press(int32_t x, int32_t y);
  void Move(int32_t x);
  void Up();

  int32_t count_ = 8;
  int32_t position_ = 0;
  int32_t base_height_ = 9;
  const CBankItem* thumb_ = nullptr;
  Colour transparent_;
  Colour border_;
  Colour background_;
  Colour bar_start_;
  Colour bar_end_;
  bool centre_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  bool moved_ = false;
  int32_t press_x_ = 0;
};

// The ramp colour of column `i` of `n`: p = i * 100 / n, each 8-bit
// component start * (100 - p) / 100 + end * p / 100, packed again.
Colour RampColour(Colour start, Colour end, int32_t i, int32_t n);

}  // namespace fw
