/*
 * Raises storage failures as thrown CStorageError values that hold an fw code and a
 * platform::Status, and maps caught exceptions back to a Status. Every raise first calls the
 * single process-wide hook set by SetStorageErrorHook, then throws.
 */
#include "poi/container/storage_error.h"

#include <new>

#include "core/error.h"

namespace poi {
namespace {

StorageErrorHook g_hook = nullptr;

platform::StatusCode CodeOf(uint32_t code) {
  switch (code) {
    case fw::kErrorData:
      return platform::StatusCode::kCorrupt;
    case fw::kErrorNotEnoughMemory:
      return platform::StatusCode::kOutOfMemory;
    default:
      return platform::StatusCode::kIoError;
  }
}

}  // namespace

// The old hook is returned so that the caller can put it back; passing null turns the hook off.
StorageErrorHook SetStorageErrorHook(StorageErrorHook hook) {
  StorageErrorHook old = g_hook;
  g_hook = hook;
  return old;
}

platform::StatusCode FailureCode(platform::FsStatus status) {
  // A short read or write leaves the file's status clear; it failed all the same.
  return status == platform::FsStatus::kOk ? platform::StatusCode::kIoError
                                           : platform::StatusCodeFromFs(status);
}

void RaiseStorageError(uint32_t code, platform::Status status) {
  // The hook sees the code before the throw, whatever status the caller passed.
  if (g_hook) g_hook(code);
  // Callers take an error for a failure whatever its status says.
  if (status.ok()) status = platform::Status(CodeOf(code), "storage error");
  throw CStorageError(code, std::move(status));
}

void RaiseStorageError(uint32_t code, std::string message) {
  RaiseStorageError(code, platform::Status(CodeOf(code), std::move(message)));
}

platform::Status StatusOf(const std::exception& e) {
  // A CStorageError gives back its own status, a bad_alloc becomes kOutOfMemory, and any other
  // exception becomes kInternal with its what() text.
  if (const auto* storage = dynamic_cast<const CStorageError*>(&e)) return storage->status();
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return platform::Status(platform::StatusCode::kOutOfMemory, e.what());
  return platform::Status(platform::StatusCode::kInternal, e.what());
}

void RaiseDataError(std::string message) { RaiseStorageError(fw::kErrorData, std::move(message)); }

void RaiseDataError(std::string message, std::string file, int64_t offset) {
  RaiseStorageError(fw::kErrorData, platform::Status(platform::StatusCode::kCorrupt,
                                                     std::move(message), std::move(file), offset));
}

}  // namespace poi
