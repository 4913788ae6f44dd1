/*
 * Gives every screen the same life cycle: Prepare builds once, fills the host's client area and
 * takes focus, and RunModally adds a modal loop on top of it while ShowScreen does not. End runs
 * Closing and leaves the loop only if one is running; hide-on-close is off, so the screen stays
 * visible afterwards. A flag tracks the one timer. Widget notifications go to Notify and most
 * client events go to OtherEvent, each while a reference to the screen is held.
 */
#include "wizard/screen.h"

#include "ui/events.h"

namespace fw {

CScreen::CScreen() {
  // Ending keeps the page on the display until the next one covers it.
  SetHideOnClose(false);
}

CScreen::~CScreen() { StopTimer(); }

// Build runs only on the first Prepare, so a screen shown again keeps its children and state.
// Every Prepare then fits the screen to the client area, shows it, focuses its client and calls
// the shown hook.
void CScreen::Prepare() {
  if (!built_) {
    built_ = true;
    Build();
  }
  int32_t width = 0, height = 0;
  Manager()->Host()->ClientSize(&width, &height);
  Place(nullptr, 0, 0, width, height, kPlaceFrontChild | kPlaceMove | kPlaceSize);
  Show(true);
  Manager()->SetFocus(Client());
  if (on_shown_) on_shown_();
}

void CScreen::RunModally() {
  // The reference keeps the screen alive through the modal loop, even if a handler drops the
  // caller's last reference.
  CRef<CScreen> keep(this);
  Prepare();
  RunModal();
}

void CScreen::ShowScreen() { Prepare(); }

void CScreen::CloseScreen() {
  StopTimer();
  Show(false);
}

// Closing runs on every End, so pages store their values whether or not a loop is running.
void CScreen::End() {
  Closing();
  // A close while running ends the loop; the screen stays shown.
  if (Running()) CModalView::Close();
}

void CScreen::StartTimer(int32_t milliseconds) {
  StopTimer();
  Manager()->AddTimer(Client(), milliseconds);
  timer_ = true;
}

// The flag makes a second stop, including the one in the destructor, do nothing.
void CScreen::StopTimer() {
  if (!timer_) return;
  timer_ = false;
  Manager()->RemoveTimer(Client());
}

CDrawable* CScreen::NamedElement(const CNarrowString& name) const {
  for (const auto& [n, drawable] : named_) {
    if (n == name) return drawable.get();
  }
  return nullptr;
}

void CScreen::AddNamedElement(const CNarrowString& name, CDrawable* drawable,
                              const CElementLayout& layout) {
  named_.emplace_back(name, drawable);
  AddElement(drawable, layout);
}

bool CScreen::Notify(const CNarrowString&, int32_t, intptr_t) { return false; }

bool CScreen::OtherEvent(int32_t, intptr_t) { return false; }

void CScreen::OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t parameter) {
  CRef<CScreen> keep(this);
  Notify(name, code, parameter);
}

void CScreen::OnClientEvent(int32_t code, intptr_t parameter) {
  CLayoutView::OnClientEvent(code, parameter);
  // Shown, placed and close-button events never reach OtherEvent, so a page's own handling never
  // sees the system close.
  switch (code) {
    case kEventShown:
    case kEventPlaced:
    case kEventCloseButton:
      return;
    default: {
      CRef<CScreen> keep(this);
      OtherEvent(code, parameter);
    }
  }
}

}  // namespace fw
