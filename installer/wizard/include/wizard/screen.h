// CScreen: a full-screen page of the installer, built from skin elements and
// widgets, run modally (or shown, for progress pages) and ended by itself.
//
// A screen is built once, the first time it runs or shows; Build adds its
// drawables and widgets. Notifications of named widgets reach Notify with
// the widget's name; the screen's timer, keys and other events reach
// OtherEvent. End calls Closing and ends the modal loop; the system close
// ends the loop too, but without Closing, so a page that did not end by
// itself leaves its choices unstored. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"
#include "ui/layout_view.h"

namespace fw {

class CScreen : public CLayoutView {
 public:
  CScreen();

  // Builds (the first time), covers the display, takes the keys and runs
  // until the screen ends; the screen stays on the display until it goes.
  void RunModally();
  // Builds (the first time), covers the display and shows it, without a loop.
  void ShowScreen();
  // Takes the screen off the display.
  void CloseScreen();
  // Closing, then the end of the modal loop.
  void End();

  // The screen's timer: OtherEvent(kEventTimer) every `milliseconds`.
  void StartTimer(int32_t milliseconds);
  void StopTimer();

  // Called once the screen covers the display and before it runs or shows
  // (the host releases the painting it held between pages there).
  void SetOnShown(std::function<void()> shown) { on_shown_ = std::move(shown); }

  // A drawable added under a name (list labels, the progress gauge), or null.
  CDrawable* NamedElement(const CNarrowString& name) const;
  bool Built() const { return built_; }

 protected:
  ~CScreen() override;

  // Creates the children; no base behaviour.
  virtual void Build() {}
  // A notification of the child `name`; true when handled.
  virtual bool Notify(const CNarrowString& name, int32_t code, intptr_t parameter);
  // Just before the screen ends by itself; no base behaviour.
  virtual void Closing() {}
  // Timer, keys and the other events of the screen; true when handled.
  virtual bool OtherEvent(int32_t code, intptr_t parameter);

  // Adds a drawable that the screen finds again by `name`.
  void AddNamedElement(const CNarrowString& name, CDrawable* drawable,
                       const CElementLayout& layout);

  void OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t parameter) final;
  void OnClientEvent(int32_t code, intptr_t parameter) override;

 private:
  void Prepare();

  bool built_ = false;
  bool timer_ = false;
  std::function<void()> on_shown_;
  std::vector<std::pair<CNarrowString, CRef<CDrawable>>> named_;
};

}  // namespace fw
