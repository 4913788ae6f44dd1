// What the host tools share: messages, the error entry and host names.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/string.h"

namespace formats {

// Names the tool in its messages, installs the host file system, and makes
// a raised error end the tool with a message (a data error with its file
// and offset) and status 1.
void StartTool(const char* name);
// Prints "NAME: message" on the error stream; returns status 1.
int ToolFail(const std::string& message);

// A subcommand: the names that call it, and what runs it with the command
// word and the arguments after it.
struct ToolCommand {
  std::initializer_list<const char*> names;
  std::function<int(const std::string& command, const std::vector<std::string>& args)> run;
};
// Starts the tool and runs the subcommand argv[1] names; "--help", "-h" and
// "help" print `usage`, and a missing or unknown command fails with it.
int RunTool(const char* name, const char* usage, int argc, char** argv, std::initializer_list<ToolCommand> commands);

// Host names are UTF-8; framework paths and entry names are code page 1252.
// False when `utf8` has characters that code page lacks.
bool HostToNarrow(const std::string& utf8, fw::CNarrowString* out);
std::string NarrowToHost(const fw::CNarrowString& narrow);

}  // namespace formats
