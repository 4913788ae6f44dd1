// The program folder: where the desktop installer finds its language files,
// its voice packages and staging folder, and keeps config.dtp and iscom.dtp.
#pragma once

#include <string_view>

#include "core/string.h"
#include "platform/status.h"

namespace pelquin {

// The folder of the running program file, or the folder PELQUIN_HOME names
// when it is set and not empty, with a backslash at the end ("/opt/pelquin\"):
// the host file system takes both separators, and the program joins the
// rest of every path with backslashes.
platform::Result<fw::CNarrowString> ProgramFolder();

// The same from a program file's host path (UTF-8) and the PELQUIN_HOME value
// (null when unset). Fails when the path has letters that narrow paths
// (code page 1252) cannot hold, or names no folder.
platform::Result<fw::CNarrowString> ProgramFolderOf(std::string_view program_path,
                                                    const char* home);

}  // namespace pelquin
