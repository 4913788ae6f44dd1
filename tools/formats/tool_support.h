// What the host tools share beyond their command line (tools/cli): the
// error entry and host names.
#pragma once

#include <string>

#include "core/string.h"
#include "platform/status.h"

namespace formats {

// Names the tool in its messages, installs the host file system, and makes
// a raised error end the tool with a message (a data error with its file
// and offset) and status 1.
void StartTool(const char* name);
// Host names are UTF-8; framework paths and entry names are code page 1252.
// False when `utf8` has characters that code page lacks.
bool HostToNarrow(const std::string& utf8, fw::CNarrowString* out);
std::string NarrowToHost(const fw::CNarrowString& narrow);
// A host path as a framework path; fails, naming it as `label`, when code
// page 1252 cannot hold it.
platform::Result<fw::CNarrowString> FrameworkPath(const std::string& path,
                                                  const std::string& label);

}  // namespace formats
