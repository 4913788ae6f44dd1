/*
 * Maps names to widgets it holds by reference. Both lookups are linear and return the first match,
 * so duplicate names or widgets resolve to the earliest entry. An unknown widget gives an empty
 * name, and an unknown name gives null.
 */
#include "ui/widget_directory.h"

namespace fw {

void CWidgetDirectory::Add(const CNarrowString& name, CFramedView* widget) {
  entries_.push_back({name, CRef<CFramedView>(widget)});
}

CFramedView* CWidgetDirectory::Find(const CNarrowString& name) const {
  for (const CEntry& e : entries_) {
    if (e.name.Equals(name)) return e.widget.get();
  }
  return nullptr;
}

CNarrowString CWidgetDirectory::NameOf(const CFramedView* widget) const {
  for (const CEntry& e : entries_) {
    if (e.widget.get() == widget) return e.name;
  }
  return {};
}

}  // namespace fw
