/*
 * Routes raised error codes to a handler and ends the process: the calling thread's handler is
 * tried first, then the process-wide one, then the process exits with code 1 without clean-up. It
 * can also turn failing operator new into the same path, and maps codes to message keys.
 */
#include "core/error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace fw {
namespace {
// Atomic, so installing and reading the handler from different threads is race-free.
std::atomic<ErrorHandler> g_handler{nullptr};
thread_local ErrorHandler t_handler = nullptr;

[[noreturn]] void EndProcess() {
  // No clean-up runs on this path: other threads may still be using what
  // static destructors would tear down.
  std::fflush(nullptr);
  // std::_Exit does not flush stdio buffers, which is why every stream is flushed just before it.
  std::_Exit(1);
}
}  // namespace

void InstallErrorHandler(ErrorHandler handler) { g_handler.store(handler); }

ErrorHandler CurrentErrorHandler() { return g_handler.load(); }

void InstallThreadErrorHandler(ErrorHandler handler) { t_handler = handler; }

ErrorHandler CurrentThreadErrorHandler() { return t_handler; }

void RaiseError(uint32_t code) {
  // When the thread handler returns instead of throwing, control falls through to the process
  // handler.
  if (ErrorHandler handler = t_handler) handler(code);
  if (ErrorHandler handler = g_handler.load()) handler(code);
  EndProcess();
}

void RaiseErrorWhenTheHeapFails() {
  // operator new calls the new handler on failure; because RaiseError never returns, no retry or
  // std::bad_alloc follows.
  std::set_new_handler([] { RaiseError(kErrorNotEnoughMemory); });
}

void ApplicationErrorHandler(uint32_t) { EndProcess(); }

const char* ErrorMessageKey(uint32_t code) {
  switch (code) {
    case kErrorNotEnoughMemory:
      return "txtException_NotEnoughMemory";
    case kErrorFile:
      return "txtException_FileError";
    case kErrorAppFileMissing:
      return "txtException_AppFileMissingError";
    case kErrorData:
      // Data errors have no message key; any code not listed gets the generic unknown-error key.
      return nullptr;
    default:
      return "txtException_UnknownError";
  }
}

}  // namespace fw
