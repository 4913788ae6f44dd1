// The widgets of a screen by command name (NEXT_BUTTON, ...).
#pragma once

#include <vector>

#include "core/string.h"
#include "ui/framed_view.h"

namespace fw {

class CWidgetDirectory {
 public:
  // Adds (name, widget); the widget is kept alive while listed.
  void Add(const CNarrowString& name, CFramedView* widget);
  // The first widget of that name, or null.
  CFramedView* Find(const CNarrowString& name) const;
  // The widget's name, or the empty string for a widget not listed.
  CNarrowString NameOf(const CFramedView* widget) const;
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  void Clear() { entries_.clear(); }

  struct CEntry {
    CNarrowString name;
    CRef<CFramedView> widget;
  };
  const std::vector<CEntry>& Entries() const { return entries_; }

 private:
  std::vector<CEntry> entries_;
};

}  // namespace fw
