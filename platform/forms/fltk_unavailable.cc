// Built when FLTK is not found: only scripts can answer the forms.
#include "platform/forms_setup.h"

namespace platform {

Result<std::unique_ptr<FormsBackend>> FltkBackend(const std::string&, UiScript, bool,
                                                  std::shared_ptr<Transcript>, const std::string&) {
  return Status(
      StatusCode::kUnavailable,
      "this build has no windowed forms (FLTK was not found); use PELQUIN_UI=script:FILE");
}

}  // namespace platform
