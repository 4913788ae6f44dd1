// A screen item for the framework's tests: paints its area in one colour
// and records what it receives into a shared log.
#pragma once

#include <string>
#include <vector>

#include "ui/display_manager.h"

namespace fw::test {

// A test item that fills its local rectangle with one colour. It logs "name paint
// left,top-right,bottom" with the canvas clip on each paint, and "name code" plus details for each
// event. Hit testing and close acceptance come from its public fields.
class CTestItem : public CScreenItem {
 public:
  CTestItem(std::string name, Colour colour, std::vector<std::string>* log)
      : name_(std::move(name)), colour_(colour), log_(log) {}

  void Paint(CCanvas& canvas) override {
    const CRect clip = canvas.Clip();
    log_->push_back(name_ + " paint " + std::to_string(clip.left) + "," + std::to_string(clip.top) +
                    "-" + std::to_string(clip.right) + "," + std::to_string(clip.bottom));
    canvas.FillRect(LocalRect(), colour_);
  }
  void OnEvent(int32_t code, intptr_t parameter) override {
    std::string text = name_ + " " + std::to_string(code);
    // Pointer codes from kEventLeftDown to kEventRightUp add the record's position and buttons to
    // the log line. Capture loss writes keep_capture into the byte the parameter points at, and
    // focus events log only the name and code.
    if (code >= kEventLeftDown && code <= kEventRightUp) {
      const auto* r = reinterpret_cast<const CPointerRecord*>(parameter);
      text += " " + std::to_string(r->x) + "," + std::to_string(r->y) + " b" +
              std::to_string(r->buttons);
    } else if (code == kEventCaptureLost) {
      *reinterpret_cast<uint8_t*>(parameter) = keep_capture;
    } else if (code != kEventFocusLost && code != kEventFocusGained) {
      text += " " + std::to_string(parameter);
    }
    log_->push_back(text);
  }
  bool HitTest(int32_t, int32_t) override { return hit; }
  bool AcceptsClose() override { return closes; }

  bool hit = true;
  bool closes = false;
  uint8_t keep_capture = 0;

 private:
  std::string name_;
  Colour colour_;
  std::vector<std::string>* log_;
};

}  // namespace fw::test
