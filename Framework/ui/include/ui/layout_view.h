// The layout view: a borderless, untitled modal view whose client area holds
// drawables placed by element layouts, and the directory of its widgets.
//
// Whenever the view is placed or resized every drawable, in the order added,
// gets the rectangle its layout gives inside the client area, and the view
// repaints. Painting draws every drawable in that order; the view fills no
// background of its own. Widgets it owns notify it; those with a name in the
// directory reach OnWidgetNotify.
#pragma once

#include <vector>

#include "skin/skin.h"
#include "ui/drawable.h"
#include "ui/modal_view.h"
#include "ui/widget_directory.h"

namespace fw {

class CLayoutView : public CModalView {
 public:
  CLayoutView();

  // Appends the pair and places the drawable at once.
  void AddElement(CDrawable* drawable, const CElementLayout& layout);
  // Adds a holder of `widget` (owned by this view from now on) and, when
  // `name` is not empty, lists it in the directory.
  CWidgetHolder* AddWidget(CFramedView* widget, const CElementLayout& layout,
                           const CNarrowString& name);
  // Places every drawable again and repaints.
  void LayOutElements();

  int32_t ElementCount() const { return static_cast<int32_t>(drawables_.size()); }
  CDrawable* Element(int32_t index) const { return drawables_[index].get(); }
  CWidgetDirectory& Directory() { return directory_; }

  void PaintClient(CCanvas& canvas) override;
  void OnClientEvent(int32_t code, intptr_t parameter) override;
  void OnOwnedNotify(CFramedView* sender, int32_t code, intptr_t parameter) override;
  // A notification of the widget listed as `name`.
  virtual void OnWidgetNotify(const CNarrowString& name, int32_t code, intptr_t parameter);

 protected:
  ~CLayoutView() override;

 private:
  std::vector<CRef<CDrawable>> drawables_;
  std::vector<CElementLayout> layouts_;
  CWidgetDirectory directory_;
};

// The screen centre of the widget named `name` on the current screen: the
// most recent running layout view, else the most recent visible one; false
// when it has no showing widget of that name.
bool FindWidgetCentre(std::string_view name, int32_t* x, int32_t* y);

}  // namespace fw
