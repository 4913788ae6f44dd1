// The push button and two-state button: an image and a caption of up to two
// lines, drawn in the colours of one of four states.
//
// Pressing asks the owner first (kEventMayPress, which may refuse the
// pressed look); the button then follows the pointer with the capture and
// reports kEventClicked when released over itself. A two-state button shows
// its selection, which only its screen changes (SetSelected).
#pragma once

#include <cstdint>

#include "core/string.h"
#include "graphics/bank.h"
#include "ui/framed_view.h"

namespace fw {

// The "none" value of state colours and the key of images, by default.
inline constexpr Colour kDefaultTransparent = 0x0410;

class CButton : public CFramedView {
 public:
  enum State { kNormal = 0, kPushed = 1, kSelectedNormal = 2, kSelectedPushed = 3 };

  explicit CButton(bool two_state);

  void SetState(int32_t index, const CBankItem* image, Colour background, Colour border,
                Colour text);
  void SetCaption(const CNarrowString& caption);
  void SetFont(int32_t font);
  void SetLineCount(int32_t count);
  void SetSelected(bool selected);
  // Bit 5 is dropped, as images cannot hold it.
  void SetTransparentColour(Colour colour);

  bool Selected() const { return selected_; }
  bool Pressed() const { return pressed_; }
  bool Inside() const { return inside_; }
  bool TwoState() const { return two_state_; }
  const CNarrowString& Caption() const { return caption_; }
  // The state index the paint uses now.
  int32_t StateIndex() const { return (pressed_ ? 1 : 0) + (two_state_ && selected_ ? 2 : 0); }
  int32_t ShownState() const { return shown_state_; }

  void PaintClient(CCanvas& canvas) override;
  void OnClientEvent(int32_t code, intptr_t parameter) override;

 protected:
  ~CButton() override = default;

 private:
  struct CStateLook {
    const CBankItem* image = nullptr;
    Colour background = kDefaultTransparent;
    Colour border = kDefaultTransparent;
    Colour text = 0;
  };

  void TakeCapture();
  void DropCapture();
  // A state without a background of its own shows what lies behind the
  // button: its items are then transparent, so the display manager paints
  // that first.
  void UpdateTransparency();
  void Measure();

  CStateLook states_[4];
  int32_t shown_state_ = 0;
  bool selected_ = false;
  bool two_state_;
  bool inside_ = false;
  bool pressed_ = false;
  bool holding_ = false;
  Colour transparent_ = kDefaultTransparent;
  CNarrowString caption_;
  int32_t font_ = 0;
  int32_t caption_width_ = 0;
  int32_t caption_height_ = 0;
  bool caption_changed_ = false;
  int32_t line_count_ = 2;
};

// Where a caption too wide for one line is cut: the blank nearest to the
// middle (length / 2; on a tie the later one), or the end when it has no
// blank. The two lines are then trimmed of blanks.
struct CCaptionLines {
  std::string_view first;
  std::string_view second;
};
CCaptionLines SplitCaption(std::string_view caption);

}  // namespace fw
