// Loading the library starts its block memory manager and makes errors
// raised inside it fail the call instead of ending the caller's process;
// unloading releases the string caches and the free memory.
#include "core/block_memory.h"
#include "core/ref_object.h"
#include "poi/container/raised_errors.h"

namespace {

__attribute__((constructor)) void LoadLibrary() {
  fw::MemoryStart();
  poi::ConvertRaisedErrors();
}

__attribute__((destructor)) void UnloadLibrary() {
  fw::CCleanupList::RunCleanup();
  fw::MemoryShutdown();
}

}  // namespace
