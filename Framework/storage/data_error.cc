/*
 * Reports damaged data, either by formatting a thread-local message and raising kErrorData, or by
 * building a kCorrupt status that carries the file and offset.
 */
#include "storage/data_error.h"

#include <cinttypes>
#include <cstdio>

#include "core/error.h"

namespace fw {
namespace {
// Each thread keeps its own last message. Longer text is cut to fit.
thread_local char g_last[512];
}

void RaiseDataError(const CNarrowString& file, int64_t offset, const char* what) {
  std::snprintf(g_last, sizeof g_last, "%s: %s at offset %" PRId64, file.Text(), what, offset);
  RaiseError(kErrorData);
}

// A corrupt status raises instead of returning. Other failures return false.
bool OkUnlessDamaged(const platform::Status& status) {
  if (status.code() == platform::StatusCode::kCorrupt) {
    std::snprintf(g_last, sizeof g_last, "%s", status.ToString().c_str());
    RaiseError(kErrorData);
  }
  return status.ok();
}

platform::Status DataErrorStatus(const CNarrowString& file, int64_t offset, const char* what) {
  return platform::Status(platform::StatusCode::kCorrupt, what, WideToUtf8(NarrowToWide(file)),
                          offset);
}

const char* LastDataError() { return g_last; }

}  // namespace fw
