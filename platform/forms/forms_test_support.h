// A form's owner for tests: records what it is told and closes its form on
// any button (and, when asked, on the close box).
#pragma once

#include <string>

#include "platform/forms.h"

namespace platform::testing {

class RecordingOwner final : public FormEvents {
 public:
  void Pressed(const std::string& control) override {
    seen += "press " + control + ";";
    if (view) view->Close();
  }
  void Toggled(const std::string& control, bool checked) override {
    seen += "toggle " + control + (checked ? " on;" : " off;");
  }
  void CloseRequested() override {
    seen += "close;";
    if (view && close_on_request) view->Close();
  }
  FormView* view = nullptr;
  bool close_on_request = true;
  std::string seen;
};

}  // namespace platform::testing
