/*
 * Keeps a process-wide list of live modal views and runs a modal loop. RunModal brings the view to
 * the front, shows it and disables every other registered view. It then dispatches host messages
 * until a close notification clears running_ or the host reports the quit. Disable and Enable nest
 * through a counter, so overlapping runs give input back only when the last one ends.
 */
#include "ui/modal_view.h"

#include <algorithm>
#include <vector>

namespace fw {
namespace {

// Made with the first modal view, deleted with the last.
std::vector<CModalView*>* g_registry = nullptr;

}  // namespace

CModalView::CModalView(uint32_t flags, int32_t min_width, int32_t min_height)
    : CFramedView(flags, min_width, min_height) {
  if (!g_registry) g_registry = new std::vector<CModalView*>;
  g_registry->push_back(this);
}

CModalView::~CModalView() {
  std::erase(*g_registry, this);
  if (g_registry->empty()) {
    delete g_registry;
    g_registry = nullptr;
  }
}

std::vector<CModalView*> CModalView::Registry() {
  return g_registry ? *g_registry : std::vector<CModalView*>();
}

int32_t CModalView::RegistryCount() {
  return g_registry ? static_cast<int32_t>(g_registry->size()) : 0;
}

void CModalView::Disable() {
  // Only the first Disable saves the input state. After two Disables and two Enables, the saved
  // state is restored on the second Enable.
  if (disable_count_++ == 0) {
    saved_input_ = Frame()->AcceptsInput();
    Manager()->SetInputAcceptance(Frame(), false);
  }
}

void CModalView::Enable() {
  if (disable_count_ == 0) return;
  if (disable_count_ == 1) Manager()->SetInputAcceptance(Frame(), saved_input_);
  --disable_count_;
}

void CModalView::RunModal() {
  if (running_) return;
  // The extra reference keeps the view alive for the whole loop.
  CRef<CModalView> keep(this);
  running_ = true;
  Manager()->Place(Frame(), Frame()->Parent(), 0, 0, 0, 0, kPlaceFrontChild);
  Show(true);
  // Iterates over a copy, so the registry may change while the other views are being disabled.
  for (CModalView* other : std::vector<CModalView*>(*g_registry)) {
    if (other != this) other->Disable();
  }
  CWindowHost* host = Manager()->Host();
  while (running_ && host->DispatchOne()) {
  }
  // When the loop ended because of the quit rather than a close, the view is closed here.
  if (running_) Close();
}

void CModalView::OnNotify(int32_t code, intptr_t, uint8_t*) {
  if (code != kEventClose || !running_) return;
  for (CModalView* other : std::vector<CModalView*>(*g_registry)) {
    if (other != this) other->Enable();
  }
  running_ = false;
}

bool CModalView::AcceptsClose() { return running_ || CFramedView::AcceptsClose(); }

}  // namespace fw
