// What the host tools share: messages, the error entry and host names.
#pragma once

#include <string>

#include "core/string.h"

namespace formats {

// Names the tool in its messages, installs the host file system, and makes
// a raised error end the tool with a message (a data error with its file
// and offset) and status 1.
void StartTool(const char* name);
// Prints "NAME: message" on the error stream; returns status 1.
int ToolFail(const std::string& message);

// Host names are UTF-8; framework paths and entry names are code page 1252.
// False when `utf8` has characters that code page lacks.
bool HostToNarrow(const std::string& utf8, fw::CNarrowString* out);
std::string NarrowToHost(const fw::CNarrowString& narrow);

}  // namespace formats
