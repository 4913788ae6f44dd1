// Reporting damaged input.
//
// Readers that meet bytes they cannot use after a file was accepted raise the
// data error through the process error entry; in the installer that ends the
// program. Before raising, they record what was wrong and where, so that a
// tool (or a test) whose handler reports the code can say which file and
// which offset.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/status.h"

namespace fw {

// Records "FILE: WHAT at offset OFFSET" and raises kErrorData.
[[noreturn]] void RaiseDataError(const CNarrowString& file, int64_t offset, const char* what);

// For callers that cannot go on after damaged data: raises kErrorData when
// `status` is kCorrupt (recording its message), else returns status.ok().
bool OkUnlessDamaged(const platform::Status& status);

// The Status of a loader that refuses damaged input: kCorrupt with `what` as
// the message and `file` as the file; `offset` is the byte of the file the
// failure is about, or -1 when it is about no single byte of the file.
platform::Status DataErrorStatus(const CNarrowString& file, int64_t offset, const char* what);

// The text recorded by the last RaiseDataError on this thread ("" if none).
const char* LastDataError();

}  // namespace fw
