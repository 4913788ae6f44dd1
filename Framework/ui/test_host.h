// A host for the framework's tests: a fixed client size and a record of the
// calls the display manager makes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/window_host.h"

namespace fw::test {

class CTestHost : public CWindowHost {
 public:
  CTestHost(int32_t width, int32_t height) : width_(width), height_(height) {}

  void ClientSize(int32_t* width, int32_t* height) override {
    *width = width_;
    *height = height_;
  }
  CRect UsableRect() override { return {0, usable_top_, width_ - 1, height_ - 1}; }
  void Redraw() override { ++redraws; }
  void BeginPointerCapture() override { calls.push_back("begin capture"); }
  void EndPointerCapture() override { calls.push_back("end capture"); }
  void SetWorkerPeriod(int32_t ms) override { calls.push_back("period " + std::to_string(ms)); }
  CHostAnswer Query(int32_t code, intptr_t) override { return {code, {}}; }
  bool DispatchOne() override { return dispatch_one ? dispatch_one() : false; }
  bool DispatchPending() override { return true; }

  void Resize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  void SetUsableTop(int32_t top) { usable_top_ = top; }

  int32_t redraws = 0;
  std::vector<std::string> calls;
  // What DispatchOne does (the modal loop's step); none: report the quit.
  std::function<bool()> dispatch_one;

 private:
  int32_t width_;
  int32_t height_;
  int32_t usable_top_ = 0;
};

}  // namespace fw::test
