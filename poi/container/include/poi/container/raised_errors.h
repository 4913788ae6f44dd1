// Errors raised through the process error entry (not enough memory, damaged
// data found by the storage readers) end the process unless a handler turns
// them into something else. The POI library and its tools cannot end their
// caller's process: they make every raised error a CStorageError, which the
// entry points catch.
#pragma once

namespace poi {

// Installs, for the rest of the process, a handler that throws CStorageError
// with the raised code.
void ConvertRaisedErrors();

}  // namespace poi
