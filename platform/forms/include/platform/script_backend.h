// The forms backend that needs no display: forms and message boxes are
// answered by a script (ui_script.h). Controls keep their state as a real
// form would: a disabled button does not react, a check box toggles on its
// release. Script lines that do not fit what is shown are noted in the
// transcript and on the error stream, and the rest of the script is dropped,
// so the run continues as if the script had run out.
#pragma once

#include <memory>

#include "platform/forms.h"
#include "platform/ui_script.h"
#include "platform/ui_transcript.h"

namespace platform {

std::unique_ptr<FormsBackend> ScriptBackend(UiScript script,
                                            std::shared_ptr<Transcript> transcript);

}  // namespace platform
