/*
 * Installs Convert as the fw error handler, so each raised fw code is thrown as a CStorageError:
 * data errors carry fw::LastDataError(), out-of-memory and all other codes carry a fixed message.
 */
#include "poi/container/raised_errors.h"

#include "core/error.h"
#include "poi/container/storage_error.h"
#include "storage/data_error.h"

namespace poi {
namespace {

void Convert(uint32_t code) {
  switch (code) {
    case fw::kErrorData:
      RaiseStorageError(code, fw::LastDataError());
    case fw::kErrorNotEnoughMemory:
      RaiseStorageError(code, "not enough memory");
    default:
      RaiseStorageError(code, "file error");
  }
}

}  // namespace

void ConvertRaisedErrors() { fw::InstallErrorHandler(&Convert); }

}  // namespace poi
