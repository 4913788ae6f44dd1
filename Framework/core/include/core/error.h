// The process error entry.
//
// A condition that a routine cannot continue from is raised as a 32-bit code
// through one process-wide entry. The application installs a handler at start
// that ends the program; raising never returns to the caller, and with no
// handler installed the program ends with exit code 1 as well.
#pragma once

#include <cstdint>

namespace fw {

inline constexpr uint32_t kErrorNotEnoughMemory = 0xE0000001;
inline constexpr uint32_t kErrorFile = 0xE0000002;
inline constexpr uint32_t kErrorAppFileMissing = 0xE0000005;
inline constexpr uint32_t kErrorData = 0xE0000006;

using ErrorHandler = void (*)(uint32_t code);

// Makes `handler` the current handler; null removes it. Thread-safe.
void InstallErrorHandler(ErrorHandler handler);
ErrorHandler CurrentErrorHandler();

// A handler for the calling thread only, tried before the process handler.
// Code that turns raised errors into results (a library that may serve
// several threads at once) installs it for the length of a call; such a
// handler leaves by throwing. Null removes it.
void InstallThreadErrorHandler(ErrorHandler handler);
ErrorHandler CurrentThreadErrorHandler();

// Hands `code` to the thread's handler, then to the current handler and ends the process with exit
// code 1 should the handler return (or when there is none).
[[noreturn]] void RaiseError(uint32_t code);

// Makes a failing C++ allocation (operator new finding no memory, or the
// device's budget spent) raise kErrorNotEnoughMemory, as the block memory
// manager does, so that the program ends through the error entry with exit
// code 1 instead of aborting. For programs, right after MemoryStart; a
// library never calls it.
void RaiseErrorWhenTheHeapFails();

// The installer's handler: ends the program with exit code 1, showing nothing.
[[noreturn]] void ApplicationErrorHandler(uint32_t code);

// The language-file key of the message for `code` ("txtException_..."), or
// null for a code that has none (data error).
const char* ErrorMessageKey(uint32_t code);

}  // namespace fw
