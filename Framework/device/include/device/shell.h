// The shell and process services of the process's device that the installer
// uses: shell folders, shortcut files and starting programs. Without a device
// (on the host) every call fails.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace fw {

// Shell folder numbers.
inline constexpr int kShellFolderPrograms = 2;  // the start menu's programs
inline constexpr int kShellFolderProgramFiles = 38;

// The device path of a shell folder; false when the device does not know it.
bool GetShellFolder(int number, CWideString* path);
// Makes the shortcut file `shortcut` pointing at `target`; false when the
// file exists already or cannot be written.
bool CreateShortcutFile(const CWideString& shortcut, const CWideString& target);

// Starts `program` (a device path) with `command_line`, waits for its end and
// gives its whole exit code. False when it cannot be started.
bool RunProgramAndWait(const CWideString& program, const CWideString& command_line,
                       int32_t* exit_code);
// Starts `program` without waiting: it runs on its own, and its standard
// streams are not this program's. False when it cannot be started.
bool StartProgram(const CWideString& program, const CWideString& command_line);

}  // namespace fw
