#include "poi/container/storage_error.h"

#include "core/error.h"

namespace poi {
namespace {
StorageErrorHook g_hook = nullptr;
}  // namespace

StorageErrorHook SetStorageErrorHook(StorageErrorHook hook) {
  StorageErrorHook old = g_hook;
  g_hook = hook;
  return old;
}

void RaiseStorageError(uint32_t code, std::string message) {
  if (g_hook) g_hook(code);
  throw CStorageError(code, std::move(message));
}

void RaiseDataError(std::string message) { RaiseStorageError(fw::kErrorData, std::move(message)); }

}  // namespace poi
