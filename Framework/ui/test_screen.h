// A display manager with a test host, and helpers to drive widgets by
// pointer, for the widget tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.h"
#include "ui/framed_view.h"

namespace fw::test {

// Records the notifications of the views it owns.
class COwnerView : public CFramedView {
 public:
  COwnerView() : CFramedView(0, 0, 0) {}
  void OnOwnedNotify(CFramedView*, int32_t code, intptr_t parameter) override {
    codes.push_back(code);
    if (code == kEventMayPress && refuse_press) *reinterpret_cast<uint8_t*>(parameter) = 0;
  }
  std::vector<int32_t> TakeCodes() { return std::exchange(codes, {}); }
  std::vector<int32_t> codes;
  bool refuse_press = false;
};

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : host_(240, 160) {
    manager_ = MakeRef<CDisplayManager>(&host_);
    owner_ = MakeRef<COwnerView>();
  }

  // Places `view` at (x, y), w x h, in front, shown, owned by the recorder.
  void Put(CFramedView* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    view->SetOwner(owner_.get());
    view->Place(nullptr, x, y, w, h, kPlaceFrontChild | kPlaceMove | kPlaceSize);
    view->Show(true);
  }
  void Pointer(int32_t code, int32_t x, int32_t y) {
    CPointerRecord record{x, y, kButtonLeft};
    manager_->Deliver(code, reinterpret_cast<intptr_t>(&record));
  }
  Colour Pixel(int32_t x, int32_t y) const { return manager_->BackBuffer().Pixel(x, y); }
  // Whether any pixel of the rectangle has `colour`.
  bool Shows(const CRect& r, Colour colour) const {
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      for (int32_t x = r.left; x <= r.right; ++x) {
        if (Pixel(x, y) == colour) return true;
      }
    }
    return false;
  }

  CTestHost host_;
  CRef<CDisplayManager> manager_;
  CRef<COwnerView> owner_;
};

}  // namespace fw::test
