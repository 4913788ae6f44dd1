/*
 * Lays drawables and named widgets over a view's client area. Each element is kept with its layout
 * description and placed by PlaceElement against the client rectangle, then placed again whenever
 * the view is moved or resized. Widgets added with a name go into a directory, so notifications
 * from owned widgets reach OnWidgetNotify under that name. FindWidgetCentre searches the
 * modal-view registry for the screen a named widget is on and reports that widget's centre.
 */
#include "ui/layout_view.h"

namespace fw {

CLayoutView::CLayoutView() : CModalView(0, 0, 0) {
  drawables_.reserve(10);
  layouts_.reserve(10);
}

// The drawables are moved into a local vector and released there, so drawables_ is already empty
// while their references go.
CLayoutView::~CLayoutView() {
  // Widgets go before the items they sit in, while the view is hidden so that
  // it does not paint itself half gone.
  Manager()->LockPaint();
  Show(false);
  directory_.Clear();
  std::vector<CRef<CDrawable>> drawables;
  drawables.swap(drawables_);
  drawables.clear();
  Manager()->UnlockPaint();
}

// drawables_ and layouts_ grow together and stay index-parallel, which LayOutElements relies on
// when it pairs them by index.
void CLayoutView::AddElement(CDrawable* drawable, const CElementLayout& layout) {
  drawables_.emplace_back(drawable);
  layouts_.push_back(layout);
  drawable->SetRect(PlaceElement(layout, ClientRect()));
}

CWidgetHolder* CLayoutView::AddWidget(CFramedView* widget, const CElementLayout& layout,
                                      const CNarrowString& name) {
  widget->SetOwner(this);
  if (!name.IsEmpty()) directory_.Add(name, widget);
  // The widget is wrapped in a holder, and the holder is what gets placed and painted; the
  // returned pointer stays owned by drawables_.
  auto holder = MakeRef<CWidgetHolder>(widget, Client());
  AddElement(holder.get(), layout);
  return holder.get();
}

void CLayoutView::LayOutElements() {
  Manager()->LockPaint();
  const CRect client = ClientRect();
  for (size_t i = 0; i < drawables_.size(); ++i)
    drawables_[i]->SetRect(PlaceElement(layouts_[i], client));
  Repaint();
  Manager()->UnlockPaint();
}

void CLayoutView::PaintClient(CCanvas& canvas) {
  for (const auto& drawable : drawables_) drawable->Paint(canvas, 0, 0);
}

void CLayoutView::OnClientEvent(int32_t code, intptr_t parameter) {
  // Only placement events that move or resize the view lay the elements out again.
  if (code == kEventPlaced && (parameter & (kPlaceMove | kPlaceSize))) LayOutElements();
}

void CLayoutView::OnOwnedNotify(CFramedView* sender, int32_t code, intptr_t parameter) {
  const CNarrowString name = directory_.NameOf(sender);
  if (!name.IsEmpty()) OnWidgetNotify(name, code, parameter);
}

void CLayoutView::OnWidgetNotify(const CNarrowString&, int32_t, intptr_t) {}

namespace {

// Two passes over the registry, newest entry first: the first pass takes a showing layout view
// whose modal loop is running, and the second pass takes any showing one.
CLayoutView* CurrentScreen() {
  const std::vector<CModalView*> views = CModalView::Registry();
  for (bool running : {true, false}) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      auto* layout = dynamic_cast<CLayoutView*>(*it);
      if (layout && layout->Frame()->Showing() && (!running || layout->Running())) return layout;
    }
  }
  return nullptr;
}

}  // namespace

bool FindWidgetCentre(std::string_view name, int32_t* x, int32_t* y) {
  CLayoutView* screen = CurrentScreen();
  CFramedView* widget = screen ? screen->Directory().Find(CNarrowString(name)) : nullptr;
  if (!widget || !widget->Frame()->Showing()) return false;
  // The centre uses integer halves, so left 10 and right 19 give x = 10 + 9 / 2 = 14.
  const CRect r = widget->Frame()->AbsoluteRect();
  *x = r.left + (r.right - r.left) / 2;
  *y = r.top + (r.bottom - r.top) / 2;
  return true;
}

}  // namespace fw
