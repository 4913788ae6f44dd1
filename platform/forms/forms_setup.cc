/*
 * Reads the forms settings from the environment and builds the backend they choose.
 * OpenFormsBackend works in a fixed order: it opens the transcript, splits PELQUIN_UI into a kind
 * and an optional script path, loads the script, checks for a display when real windows are
 * wanted, and builds the script or FLTK backend. Whichever backend is built is wrapped by
 * RecordedBackend with the same transcript. The first failing step ends the call with its status.
 */
#include "platform/forms_setup.h"

#include <cstdlib>

#include "platform/script_backend.h"

namespace platform {

namespace {

// An unset variable reads as empty, the same as one set to an empty value.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

FormsEnvironment FormsEnvironment::FromProcess() {
  return {Variable("PELQUIN_UI"), Variable("PELQUIN_UI_LOG"), Variable("PELQUIN_SCREENSHOTS"),
          Variable("DISPLAY")};
}

Result<std::unique_ptr<FormsBackend>> OpenFormsBackend(const FormsEnvironment& environment) {
  // Without a log file, an empty Transcript that records nothing is used, so the backends always
  // get one.
  std::shared_ptr<Transcript> transcript = std::make_shared<Transcript>();
  if (!environment.log.empty()) {
    Result<std::shared_ptr<Transcript>> opened = Transcript::Open(environment.log);
    if (!opened.ok()) return opened.status();
    transcript = *opened;
  }

  // For example, "fltk:run.ui" gives kind "fltk" and path "run.ui"; a lone "script" has no colon,
  // so its path is empty and it is rejected; "fltk:" also has an empty path and acts as plain
  // fltk.
  const std::string ui = environment.ui.empty() ? "fltk" : environment.ui;
  const size_t colon = ui.find(':');
  const std::string kind = ui.substr(0, colon);
  const std::string script_path = colon == std::string::npos ? "" : ui.substr(colon + 1);
  if ((kind != "script" && kind != "fltk") || (kind == "script" && script_path.empty())) {
    return Status(StatusCode::kInvalidArgument,
                  "PELQUIN_UI is \"" + ui + "\"; it takes script:FILE, fltk:FILE or fltk");
  }
  UiScript script;
  if (!script_path.empty()) {
    Result<UiScript> loaded = UiScript::Load(script_path);
    if (!loaded.ok()) return loaded.status();
    script = std::move(loaded).value();
  }

  // The display is checked only after the script has loaded, so a bad script is reported even when
  // there is no display.
  if (kind == "fltk" && environment.display.empty()) {
    return Status(StatusCode::kUnavailable,
                  "no display (DISPLAY is not set) and no script (PELQUIN_UI=script:FILE)");
  }
  std::unique_ptr<FormsBackend> backend;
  if (kind == "script") {
    backend = ScriptBackend(std::move(script), transcript);
  } else {
    Result<std::unique_ptr<FormsBackend>> fltk =
        FltkBackend(environment.display, std::move(script), !script_path.empty(), transcript,
                    environment.screenshots);
    if (!fltk.ok()) return fltk.status();
    backend = std::move(fltk).value();
  }
  return RecordedBackend(std::move(backend), transcript);
}

}  // namespace platform
