// The desktop installer's forms, opened when something is first shown, so
// that the probe and runs that show nothing need no display.
#pragma once

#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/forms_setup.h"

namespace pelquin {

class FormsHost {
 public:
  explicit FormsHost(platform::FormsEnvironment environment)
      : environment_(std::move(environment)) {}
  // A host over `backend` (tests).
  explicit FormsHost(std::unique_ptr<platform::FormsBackend> backend)
      : backend_(std::move(backend)), tried_(true) {}

  // The backend, or null when none can be opened (Problem says why).
  platform::FormsBackend* Get();
  // Why there are no forms: "no display (DISPLAY is not set) and no script
  // (PELQUIN_UI=script:FILE)", ...
  const std::string& Problem() const { return problem_; }
  // The backend when there is one; else one that shows nothing and says on
  // the error stream what it could not show (for runs that are not meant to
  // show anything).
  platform::FormsBackend& GetOrSilent();

 private:
  platform::FormsEnvironment environment_;
  std::unique_ptr<platform::FormsBackend> backend_;
  std::unique_ptr<platform::FormsBackend> silent_;
  std::string problem_;
  bool tried_ = false;
};

}  // namespace pelquin
